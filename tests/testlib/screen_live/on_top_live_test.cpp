// The screen testers on a real X display with a real window manager (Xvfb and openbox, started
// here): the program's main window with the modal test window above it, as a user runs a test.
// Every test surface must come up above both for as long as the test runs; on a healthy screen
// the colours and patterns pass, a pixel changed behind the program's back still fails, and a
// video passes only when it was shown in its window on top.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTimer>
#include <QVideoWidget>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/message_pump.h"
#include "platform/media_player.h"
#include "platform/qt/qt_message_pump.h"
#include "platform/qt/qt_seams.h"
#include "testlib/testers/monitor/cmonitor.h"
#include "testlib/testers/monitor/full_screen_surface.h"
#include "testlib/testers/monitor/video_memory_test.h"
#include "testlib/testers/video/cvideo_card.h"
#include "tests/support/avi_file.h"
#include "tests/support/event_log.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x11_session.h"

namespace hvxtest {
namespace {

using hvx::testsupport::Completion;
using hvx::testsupport::Lines;
using hvx::testsupport::X11Session;

// The hold of each colour: a wait of its own length, so the watch below knows it.
constexpr int32_t kHoldMs = 700;
// The video tester's poll between progress reports.
constexpr int32_t kVideoPollMs = 100;

// The Qt event loop, with a look at the screen at chosen waits (the hold of a colour, a poll
// of the playback) before the wait runs.
class WatchingPump final : public hvx::platform::IMessagePump {
 public:
  void processEvents() override { qt_.processEvents(); }
  void wait(int32_t milliseconds) override {
    if (watch) watch(milliseconds);
    qt_.wait(milliseconds);
  }
  std::function<void(int32_t)> watch;

 private:
  hvx::platform::qt::QtMessagePump qt_;
};

bool HasNotCheckedLine(const Lines& lines) {
  for (const auto& line : lines)
    if (line.find("could not be checked") != std::string::npos) return true;
  return false;
}

class OnTopLive : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    session_ = X11Session::start(whyNot_).release();
    if (session_ == nullptr) return;
    ::setenv("DISPLAY", session_->display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Windows drawn in software: the stacking is the same, and the leak checker cannot name
    // what an OpenGL driver leaves behind once it is unloaded.
    ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    static int argc = 1;
    static char name[] = "on_top_live_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    hvx::platform::qt::installQtSeams();
    pump_ = new WatchingPump;
    hvx::platform::setMessagePump(pump_);
  }
  static void TearDownTestSuite() {
    if (session_ == nullptr) return;
    hvx::platform::qt::removeQtSeams();
    delete pump_;
    delete app_;
    delete session_;
  }

 protected:
  void SetUp() override {
    if (session_ == nullptr) GTEST_SKIP() << "No X display with a window manager: " << whyNot_;
    // The program as the user has it: the main window, and the modal test window over it.
    main_ = std::make_unique<QMainWindow>();
    main_->setWindowTitle(QStringLiteral("Halvex main"));
    main_->resize(900, 650);
    main_->show();
    dialog_ = new QDialog(main_.get());
    dialog_->setWindowTitle(QStringLiteral("Halvex test"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->resize(500, 380);
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return session_->topmost() == dialog_->winId() && dialog_->isActiveWindow(); }))
        << "the test window never came up on top";
  }
  void TearDown() override {
    pump_->watch = nullptr;
    main_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Runs the event loop until `done`, for at most thirty seconds: the window manager may be slow
  // on a loaded machine.
  static bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pump_->wait(20);
    }
    return true;
  }

  // At every hold: is the surface showing the topmost window? Runs `also` after the look.
  void WatchHolds(std::function<void(screen::FullScreenSurface&)> also = nullptr) {
    pump_->watch = [this, also](int32_t ms) {
      screen::FullScreenSurface* surface = screen::FullScreenSurface::Showing();
      if (ms != kHoldMs || surface == nullptr || surface->Window() == nullptr) return;
      holds.push_back(session_->topmost() == surface->Window()->winId());
      if (also) also(*surface);
    };
  }

  std::vector<bool> holds;  // per hold: the surface was the topmost window
  std::shared_ptr<hvx::testsupport::EventLog> events = std::make_shared<hvx::testsupport::EventLog>();
  std::unique_ptr<QMainWindow> main_;
  QDialog* dialog_ = nullptr;

  static X11Session* session_;
  static std::string whyNot_;
  static QApplication* app_;
  static WatchingPump* pump_;
};

X11Session* OnTopLive::session_ = nullptr;
std::string OnTopLive::whyNot_;
QApplication* OnTopLive::app_ = nullptr;
WatchingPump* OnTopLive::pump_ = nullptr;

TEST_F(OnTopLive, MonitorColoursShowAboveTheTestWindowAndPass) {
  WatchHolds();
  auto monitor = std::make_shared<CMonitor>();
  monitor->setEventSink(events);
  for (const auto& [colour, name] : std::vector<std::pair<int32_t, std::string>>{
           {255, "Monitor Test - Red Color"}, {65280, "Monitor Test - Green Color"}, {16711680, "Monitor Test - Blue Color"}}) {
    SCOPED_TRACE(name);
    events->clear();
    std::string testName = name;
    EXPECT_TRUE(monitor->TestMemory(colour, testName, kHoldMs));
    EXPECT_EQ(events->lines().back(), Completion(name, TESTRES_OK));
    // Read back from the screen, not merely shown.
    EXPECT_FALSE(HasNotCheckedLine(events->lines()));
  }
  EXPECT_EQ(holds, (std::vector<bool>{true, true, true}));
  // The test window is back on top once the colours are gone.
  EXPECT_TRUE(WaitFor([&] { return session_->topmost() == dialog_->winId(); }));
}

TEST_F(OnTopLive, VideoMemoryPatternsShowAboveTheTestWindowAndPass) {
  WatchHolds();
  auto card = std::make_shared<CVideoCard>();
  card->setEventSink(events);
  std::string name = "Video Card Test - Video Memory";
  int32_t count = 4;
  std::vector<int32_t> colours{16777215, 0, 8421504, 16711935};  // white, black, grey, magenta
  EXPECT_TRUE(card->TestMemory(name, count, colours, kHoldMs));
  EXPECT_EQ(events->lines().back(), Completion(name, TESTRES_OK));
  EXPECT_FALSE(HasNotCheckedLine(events->lines()));
  EXPECT_EQ(holds, (std::vector<bool>(4, true)));
}

// Another program draws one pixel into the colour while it shows: the window is still on top,
// the program's own picture is intact, and the screen read back finds the difference.
TEST_F(OnTopLive, APixelChangedBehindTheProgramsBackFails) {
  WatchHolds([](screen::FullScreenSurface& surface) {
    const auto window = static_cast<uint32_t>(surface.Window()->winId());
    session_->drawPixel(window, 300, 200, 0x00FF00);
    // The surface may still repaint itself early in the hold: draw again until it is gone.
    auto* again = new QTimer(surface.Window());
    QObject::connect(again, &QTimer::timeout, [again, window] {
      if (screen::FullScreenSurface::Showing() == nullptr) {
        again->stop();
        again->deleteLater();
        return;
      }
      session_->drawPixel(window, 300, 200, 0x00FF00);
    });
    again->start(10);
  });
  auto monitor = std::make_shared<CMonitor>();
  monitor->setEventSink(events);
  std::string name = "Monitor Test - Red Color";
  EXPECT_FALSE(monitor->TestMemory(255, name, kHoldMs));
  EXPECT_EQ(holds, (std::vector<bool>{true}));
  bool saidWhy = false;
  for (const auto& line : events->lines()) saidWhy = saidWhy || line.find(screen::ColourNotHeldText(255)) != std::string::npos;
  EXPECT_TRUE(saidWhy);
  EXPECT_NE(std::find(events->lines().begin(), events->lines().end(), Completion(name, TESTRES_ERROR)),
            events->lines().end());
}

// The video window the program's media player made; null before it has made one.
QVideoWidget* VideoWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* video = qobject_cast<QVideoWidget*>(widget)) return video;
  return nullptr;
}

// The program's media player, watched at play(): the program's own play() must put the video
// window on the screen (nothing here shows it). Once it has, playback stops while the window
// manager maps the window on top, however long a loaded machine's manager takes, and then
// starts again from the beginning through the program's play(): the video plays in a window on
// the screen.
class MappedBeforePlay final : public hvx::platform::IMediaPlayer {
 public:
  MappedBeforePlay(hvx::platform::IMediaPlayer& player, const std::function<bool(const std::function<bool()>&)>& waitFor,
                   X11Session& session)
      : player_(player), waitFor_(waitFor), session_(session) {}
  int32_t open(const std::string& file, const std::string& alias) override { return player_.open(file, alias); }
  int32_t placeWindow(const std::string& alias, int32_t x, int32_t y, int32_t width, int32_t height) override {
    return player_.placeWindow(alias, x, y, width, height);
  }
  int32_t play(const std::string& alias) override {
    QVideoWidget* video = VideoWindow();
    hiddenBeforePlay = video != nullptr && !video->isVisible();
    const int32_t played = player_.play(alias);
    video = VideoWindow();
    shownByPlay = video != nullptr && video->isVisible();
    if (played != hvx::platform::kMediaOk || !shownByPlay) return played;
    player_.stop(alias);
    mappedOnTop = waitFor_([&] { return session_.topmost() == video->winId(); });
    return player_.play(alias);
  }
  int32_t stop(const std::string& alias) override { return player_.stop(alias); }
  int32_t close(const std::string& alias) override { return player_.close(alias); }
  int32_t stopAll() override { return player_.stopAll(); }
  int32_t closeAll() override { return player_.closeAll(); }
  double lengthMs(const std::string& alias) override { return player_.lengthMs(alias); }
  double positionMs(const std::string& alias) override { return player_.positionMs(alias); }
  bool videoShown(const std::string& alias) override { return player_.videoShown(alias); }
  int32_t audioOutputCount() override { return player_.audioOutputCount(); }
  void tone(int32_t frequencyHz, int32_t durationMs) override { player_.tone(frequencyHz, durationMs); }

  bool hiddenBeforePlay = false;
  bool shownByPlay = false;
  bool mappedOnTop = false;

 private:
  hvx::platform::IMediaPlayer& player_;
  std::function<bool(const std::function<bool()>&)> waitFor_;
  X11Session& session_;
};

// The video window comes up above the test window and stays there while it plays; the test
// passes because its frames reached that window.
TEST_F(OnTopLive, AVideoPlaysAboveTheTestWindowAndPasses) {
  hvx::platform::IMediaPlayer& installed = hvx::platform::mediaPlayer();
  MappedBeforePlay player(installed, WaitFor, *session_);
  hvx::platform::setMediaPlayer(&player);
  struct Restore {
    hvx::platform::IMediaPlayer& installed;
    ~Restore() { hvx::platform::setMediaPlayer(&installed); }
  } restore{installed};
  hvx::testsupport::TempFolder folder{"hvx-on-top-video"};
  std::ofstream(folder.path() + "/halvex.avi", std::ios::binary) << hvx::testsupport::Avi(50);
  std::vector<bool> polls;
  pump_->watch = [&](int32_t ms) {
    if (ms != kVideoPollMs) return;
    if (QVideoWidget* video = VideoWindow(); video != nullptr && video->isVisible())
      polls.push_back(session_->topmost() == video->winId());
  };
  auto card = std::make_shared<CVideoCard>(folder.path());
  card->setEventSink(events);
  std::string name = "Video Card Test - AVI File", file = "halvex.avi", alias = "AVIVideo";
  EXPECT_TRUE(card->TestVideoFile(name, file, alias, 352, 264, 320, 240));
  EXPECT_TRUE(player.hiddenBeforePlay) << "the video window was not placed, or was shown before play";
  EXPECT_TRUE(player.shownByPlay) << "play did not show the video window";
  EXPECT_TRUE(player.mappedOnTop) << "the video window never came up on top";
  EXPECT_EQ(events->lines().back(), Completion(name, TESTRES_OK));
  ASSERT_FALSE(polls.empty());
  // Once the manager has mapped it on top, the window is on top at every later poll.
  const size_t firstOnTop = static_cast<size_t>(std::find(polls.begin(), polls.end(), true) - polls.begin());
  ASSERT_LT(firstOnTop, polls.size()) << "the video window never came up on top while it played";
  EXPECT_EQ(std::count(polls.begin() + static_cast<long>(firstOnTop), polls.end(), false), 0);
}

}  // namespace
}  // namespace hvxtest
