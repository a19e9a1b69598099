/*
 * Tests the Qt implementations of the platform seams: the message pump, message boxes and modal
 * windows, the screen, the media player, and installing and removing them all at once. One
 * QApplication on the offscreen platform is made by a global test environment before the first
 * test and deleted after the last, so every test shares it. Tests that open a modal box or window
 * first queue a timer that fires inside the nested loop the box runs, answers or closes it, and
 * records what it saw. The media tests write their WAV files into a folder named after the process
 * id, which is removed after each test.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <chrono>
#include <cmath>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/qt/qt_media_player.h"
#include "platform/qt/qt_message_pump.h"
#include "platform/qt/qt_screen.h"
#include "platform/qt/qt_seams.h"
#include "platform/qt/qt_ui.h"
#include "tests/platform/box_defaults.h"

using namespace hvx::platform;
using namespace hvx::platform::qt;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// One application for the whole test program, on the offscreen platform.
class QtApplication : public ::testing::Environment {
 public:
  // The offscreen platform is set only when the variable is unset, so a run can choose another
  // platform from the environment.
  void SetUp() override {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc and argv are static because QApplication keeps references to them for its whole life;
    // locals would dangle once SetUp returned.
    static int argc = 1;
    static char name[] = "platform_qt";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};
// Registering at static initialisation makes the test framework call SetUp before any test runs;
// the pointer is kept only so the call happens.
const auto* const g_application = ::testing::AddGlobalTestEnvironment(new QtApplication);

TEST(QtMessagePump, WaitHandlesEventsUntilTheDeadline) {
  QtMessagePump pump;
  int fired = 0;
  // The 10 ms timer must fire inside the 60 ms wait, and the wait must last its full time and not
  // return early once the timer has fired.
  QTimer::singleShot(10, [&] { ++fired; });
  const auto start = Clock::now();
  pump.wait(60);
  const auto took = Clock::now() - start;
  EXPECT_EQ(fired, 1);
  EXPECT_GE(took, std::chrono::milliseconds(60));
  EXPECT_LT(took, std::chrono::milliseconds(1000));

  bool queued = false;
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { queued = true; }, Qt::QueuedConnection);
  pump.processEvents();
  EXPECT_TRUE(queued);
  // Zero and negative waits are called only to see that they return rather than block.
  pump.wait(0);
  pump.wait(-5);
}

// Counts the key presses a widget is handed.
class KeyCount : public QObject {
 public:
  int presses = 0;
  // Returning false lets the key go on to the widget; the filter only counts it.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) ++presses;
    return false;
  }
};

// A key and a close request queued by the window system stay queued through a wait that holds
// the user's input, while a timer is handled; the next pump that takes input delivers them.
TEST(QtMessagePump, WaitHoldingInputLeavesKeysAndCloseRequestsQueued) {
  using Async = QWindowSystemInterface::AsynchronousDelivery;
  QtMessagePump pump;
  QWidget window;
  KeyCount keys;
  window.installEventFilter(&keys);
  window.show();
  pump.processEvents();
  // Asynchronous delivery leaves the key and the close request in the window system's queue
  // instead of handing them over at once, so the check of 2 queued events below counts exactly
  // these two.
  QWindowSystemInterface::handleKeyEvent<Async>(window.windowHandle(), QEvent::KeyPress, Qt::Key_A, Qt::NoModifier,
                                                QStringLiteral("a"));
  QWindowSystemInterface::handleCloseEvent<Async>(window.windowHandle());
  int fired = 0;
  QTimer::singleShot(0, [&] { ++fired; });
  // The zero-delay timer is an ordinary event and fires during this wait, while the queued input
  // is held back.
  pump.waitHoldingInput(50);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(keys.presses, 0);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(QWindowSystemInterface::windowSystemEventsQueued(), 2);

  // This pump takes input, so the key reaches the filter and the close request hides the window.
  pump.processEvents();
  EXPECT_EQ(keys.presses, 1);
  EXPECT_FALSE(window.isVisible());
}

// Clicks a button of the message box that is showing, once it shows.
void answerBox(QMessageBox::StandardButton button, QString* title = nullptr, QString* text = nullptr) {
  // The 20 ms delay lets messageBox open its box and start its loop first; the timer then fires
  // inside that loop. An ASSERT failing here returns only from this lambda.
  QTimer::singleShot(20, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    if (title != nullptr) *title = box->windowTitle();
    if (text != nullptr) *text = box->text();
    if (button == QMessageBox::NoButton) {
      // reject() stands for closing the box without a button; the cases expect kNo, kCancel or kOk
      // from it, never a confirming answer where there is a choice.
      box->reject();  // Escape or the close box
    } else {
      ASSERT_NE(box->button(button), nullptr);
      box->button(button)->click();
    }
  });
}

TEST(QtUi, MessageBoxReturnsTheButtonClicked) {
  QtUi ui;
  const struct {
    MessageButtons buttons;
    QMessageBox::StandardButton click;
    MessageResult answer;
  } cases[] = {
      {MessageButtons::kOk, QMessageBox::Ok, MessageResult::kOk},
      {MessageButtons::kYesNo, QMessageBox::No, MessageResult::kNo},
      {MessageButtons::kYesNo, QMessageBox::Yes, MessageResult::kYes},
      {MessageButtons::kYesNoCancel, QMessageBox::Cancel, MessageResult::kCancel},
      {MessageButtons::kAbortRetryIgnore, QMessageBox::Ignore, MessageResult::kIgnore},
      {MessageButtons::kRetryCancel, QMessageBox::Retry, MessageResult::kRetry},
      // Closed without a button: never the confirming answer.
      {MessageButtons::kYesNo, QMessageBox::NoButton, MessageResult::kNo},
      {MessageButtons::kOkCancel, QMessageBox::NoButton, MessageResult::kCancel},
      {MessageButtons::kOk, QMessageBox::NoButton, MessageResult::kOk},
  };
  // Each case queues its own answer before the box opens, since messageBox does not return until
  // the box is answered.
  for (const auto& c : cases) {
    answerBox(c.click);
    EXPECT_EQ(ui.messageBox("Question", "Go on?", MessageIcon::kQuestion, c.buttons), c.answer)
        << static_cast<int>(c.buttons) << " clicked " << c.click;
  }
}

// Return answers every box with the button it opens on: a question whose Yes removes gets No.
TEST(QtUi, ReturnAnswersWithTheButtonTheBoxOpensOn) {
  QtUi ui;
  for (const hvx::testsupport::BoxDefault& c : hvx::testsupport::kBoxDefaults) {
    QTimer::singleShot(20, [] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr);
      QWidget* focus = QApplication::focusWidget();
      // Return goes to the widget with focus, so the answer is whichever button the box gave focus
      // to when it opened.
      QTest::keyClick(focus != nullptr ? focus : box, Qt::Key_Return);
    });
    EXPECT_EQ(ui.messageBox("Question", "Remove it?", MessageIcon::kQuestion, c.buttons, c.yes), c.opensOn)
        << static_cast<int>(c.buttons) << " " << static_cast<int>(c.yes);
  }
}

TEST(QtUi, EmptyTitleShowsTheProductNameAndTextIsPlain) {
  QtUi ui;
  QString title, text;
  answerBox(QMessageBox::Ok, &title, &text);
  // The empty title must come back as the product name, and the markup must come back as the same
  // characters, shown as plain text.
  ui.messageBox("", "<b>fail free memory</b>", MessageIcon::kNone, MessageButtons::kOk);
  EXPECT_EQ(title, "Halvex");
  EXPECT_EQ(text, "<b>fail free memory</b>");
}

TEST(QtUi, ShowModalReturnsWhenTheWindowCloses) {
  QtUi ui;
  QWidget widget;
  WidgetModalWindow window(&widget);
  // The timer is parented to the widget, so it cannot fire once the widget is gone; showModal must
  // not return before the 40 ms close.
  QTimer::singleShot(40, &widget, [&] {
    EXPECT_TRUE(widget.isVisible());
    EXPECT_EQ(widget.windowModality(), Qt::ApplicationModal);
    widget.close();
  });
  const auto start = Clock::now();
  ui.showModal(window);
  EXPECT_FALSE(window.isOpen());
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(40));

  // A window deleted while shown counts as closed.
  auto* doomed = new QWidget;
  WidgetModalWindow gone(doomed);
  // deleteLater runs inside the loop showModal is running; showModal must notice the widget is
  // gone and return.
  QTimer::singleShot(20, doomed, [doomed] { doomed->deleteLater(); });
  ui.showModal(gone);
  EXPECT_FALSE(gone.isOpen());
}

TEST(QtScreen, SizeDepthCursorAndSolidColour) {
  QtScreen screen;
  QScreen* primary = QGuiApplication::primaryScreen();
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(screen.widthPixels(), primary->geometry().width());
  EXPECT_EQ(screen.heightPixels(), primary->geometry().height());
  EXPECT_GT(screen.widthPixels(), 0);
  EXPECT_GT(screen.colourDepth(), 0);

  // Hiding pushes a blank override cursor and showing pops it; a second show with none of ours
  // left must leave the cursor stack untouched.
  screen.setCursorVisible(false);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
  screen.setCursorVisible(true);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  screen.setCursorVisible(true);  // one show too many does not pop someone else's cursor
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  // The low byte is red, the next green, the third blue; the second call must recolour the same
  // window rather than make another.
  screen.showSolidColour(0x0000FF);  // GDI red
  QPointer<QWidget> window = screen.solidColourWindow();
  ASSERT_FALSE(window.isNull());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(window->geometry(), primary->geometry());
  screen.showSolidColour(0xFF8000);  // GDI: blue 0xFF, green 0x80
  EXPECT_EQ(screen.solidColourWindow(), window.data());
  EXPECT_EQ(window->palette().color(QPalette::Window), QColor(0, 0x80, 0xFF));
  screen.removeSolidColour();
  EXPECT_EQ(screen.solidColourWindow(), nullptr);
  // removeSolidColour leaves the window to a deferred delete; sending the posted DeferredDelete
  // events runs it, so the QPointer turns null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

class QtMediaPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("hvx-media-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A mono 16-bit PCM WAV file of `ms` milliseconds of a 440 Hz tone.
  std::string writeWave(const std::string& name, int ms) {
    const int rate = 8000;
    // At 8000 samples a second, 400 ms gives 3200 samples, 6400 data bytes and a RIFF size of
    // 6436.
    const int samples = rate * ms / 1000;
    std::string data;
    for (int i = 0; i < samples; ++i) {
      // An amplitude of 8000 stays well inside the int16 range of 32767, so no sample overflows.
      const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
      data.push_back(static_cast<char>(v & 0xFF));
      data.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    // WAV fields are little-endian: these helpers emit the low byte first.
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // The header fields are PCM format 1, one channel, the sample rate, a byte rate of rate*2
    // (16000), a block align of 2 and 16 bits per sample.
    std::string file = "RIFF" + le32(36 + data.size()) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(rate) +
                       le32(rate * 2) + le16(2) + le16(16) + "data" + le32(data.size()) + data;
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << file;
    return path.string();
  }
  fs::path dir_;
};

TEST_F(QtMediaPlayerTest, FilesThatCannotPlayFailWithoutOpening) {
  QtMediaPlayer player(3000);
  // Each failure is reported without leaving anything open, so per-alias calls afterwards report
  // kMediaNotOpen, a length of 0 and a progress of 100, while stopAll and closeAll still succeed.
  EXPECT_EQ(player.open((dir_ / "missing.wav").string(), "wav"), kMediaFileNotFound);
  EXPECT_EQ(player.open("", "wav"), kMediaBadArgument);
  EXPECT_EQ(player.open(writeWave("a.wav", 100), ""), kMediaBadArgument);
  std::ofstream(dir_ / "notes.wav") << "this is no sound at all";
  EXPECT_EQ(player.open((dir_ / "notes.wav").string(), "wav"), kMediaCannotPlay);
  EXPECT_FALSE(player.isOpen("wav"));
  EXPECT_EQ(player.play("wav"), kMediaNotOpen);
  EXPECT_EQ(player.stop("wav"), kMediaNotOpen);
  EXPECT_EQ(player.close("wav"), kMediaNotOpen);
  EXPECT_EQ(player.placeWindow("wav", 0, 0, 320, 240), kMediaNotOpen);
  EXPECT_EQ(player.lengthMs("wav"), 0);
  EXPECT_EQ(player.progressPercent("wav"), 100);
  EXPECT_EQ(player.stopAll(), kMediaOk);
  EXPECT_EQ(player.closeAll(), kMediaOk);
}

TEST_F(QtMediaPlayerTest, WaveFileLoadsWithItsLengthAndPlaysToTheEnd) {
  QtMediaPlayer player(5000);
  const std::string file = writeWave("left.wav", 400);
  ASSERT_EQ(player.open(file, "wav"), kMediaOk);
  EXPECT_TRUE(player.isOpen("WAV"));  // aliases ignore letter case
  // Loaded before open() returned: the length counts at once.
  EXPECT_NEAR(player.lengthMs("wav"), 400, 30);
  EXPECT_EQ(player.positionMs("wav"), 0);
  EXPECT_EQ(player.progressPercent("wav"), 0);
  // With no audio output the test checks only that play fails at once and closeAll still closes.
  if (player.audioOutputCount() == 0) {
    // No sound device on this machine: the sound cannot play, and says so at once.
    EXPECT_EQ(player.play("wav"), kMediaCannotPlay);
    EXPECT_EQ(player.closeAll(), kMediaOk);
    EXPECT_FALSE(player.isOpen("wav"));
    return;
  }
  ASSERT_EQ(player.play("wav"), kMediaOk);
  QtMessagePump pump;
  std::vector<int16_t> seen;
  const auto start = Clock::now();
  // Progress is polled for up to 5 s, keeping only changed values; it must reach 100 and never go
  // down.
  while (Clock::now() - start < std::chrono::seconds(5)) {
    const int16_t percent = player.progressPercent("wav");
    if (seen.empty() || seen.back() != percent) seen.push_back(percent);
    if (percent >= 100) break;
    pump.wait(20);
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // Opening under the same alias replaces the medium; closing all closes it.
  ASSERT_EQ(player.open(writeWave("right.wav", 200), "wav"), kMediaOk);
  EXPECT_NEAR(player.lengthMs("wav"), 200, 30);
  EXPECT_EQ(player.closeAll(), kMediaOk);
  EXPECT_FALSE(player.isOpen("wav"));
}

TEST_F(QtMediaPlayerTest, ToneTakesItsTimeWithOrWithoutADevice) {
  QtMediaPlayer player;
  EXPECT_GE(player.audioOutputCount(), 0);
  const auto start = Clock::now();
  // tone blocks for the tone's duration whether or not an output exists: at least 100 ms, and well
  // under 2 s.
  player.tone(440, 100);
  const auto took = Clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(100));
  EXPECT_LT(took, std::chrono::milliseconds(2000));
}

TEST(QtSeams, InstallAndRemove) {
  // Installing replaces the process-wide seams with the Qt ones; after removal the pump and the
  // media player must no longer be the Qt ones.
  installQtSeams();
  EXPECT_NE(dynamic_cast<QtMessagePump*>(&messagePump()), nullptr);
  EXPECT_NE(dynamic_cast<QtUi*>(&ui()), nullptr);
  EXPECT_NE(dynamic_cast<QtScreen*>(&screen()), nullptr);
  EXPECT_NE(dynamic_cast<QtMediaPlayer*>(&mediaPlayer()), nullptr);
  removeQtSeams();
  EXPECT_EQ(dynamic_cast<QtMessagePump*>(&messagePump()), nullptr);
  EXPECT_EQ(dynamic_cast<QtMediaPlayer*>(&mediaPlayer()), nullptr);
}

}  // namespace
