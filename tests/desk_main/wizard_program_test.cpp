// The start-up wizard's report and batch pages with the program's own windows, offscreen: the
// window a page opens is modal, owned by the page, on top, and takes the user's clicks, which
// reach it through the window system as a real click would (a window blocked by another modal
// one gets none). The page's heading shows whole above its buttons.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "desk/main/desk_app.h"
#include "desk/main/settings_store.h"
#include "desk/pages/snapshot/frm_snapshot.h"
#include "desk/testrun/batch/frm_batch_file.h"
#include "desk/tools/frm_wizard.h"
#include "platform/fakes/recording_ui.h"
#include "runtime/native_binding.h"
#include "tests/support/webview_support.h"

namespace hvx::desk {
namespace {

using hvx::testsupport::waitFor;

// The user at the screen: each step waits until the modal window on top is the one it expects,
// then acts on it. Actions run from the event loop, since a click may open a further modal
// window whose loop runs inside it.
class User {
 public:
  struct Step {
    std::function<bool(QWidget* top)> expects;
    std::function<void(QWidget* top)> act;
  };
  explicit User(std::vector<Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { look(); });
    poll_.start(50);
  }
  ~User() { poll_.stop(); }
  bool done() const { return next_ == steps_.size(); }
  size_t stepsDone() const { return next_; }

 private:
  void look() {
    if (done() || busy_) return;
    QWidget* top = QApplication::activeModalWidget();
    if (top == nullptr || !top->isVisible() || !steps_[next_].expects(top)) return;
    busy_ = true;
    const size_t step = next_++;
    QTimer::singleShot(0, top, [this, step, top] {
      busy_ = false;
      steps_[step].act(top);
    });
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  bool busy_ = false;
  QTimer poll_;
};

// A click through the window system, as the user's mouse gives it.
void click(QWidget* widget, QPoint at = {}) {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
}

// A click on a check box's square.
void clickBox(QCheckBox* box) {
  QStyleOptionButton option;
  option.initFrom(box);
  click(box, box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center());
}

// The whole screen, for a look by hand when asked for (HVX_SHOT_DIR=/tmp/shots under a
// display with a window manager).
void shot(const char* name) {
  const char* dir = std::getenv("HVX_SHOT_DIR");
  if (dir == nullptr || QGuiApplication::primaryScreen() == nullptr) return;
  waitFor([] { return false; }, 1500);
  QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

// `window` is the modal window on top, owned by `page`, and the window system keeps it above it.
void expectModalOver(QWidget* window, frmWizardPage* page) {
  EXPECT_EQ(window->parentWidget(), page);
  EXPECT_NE(window->windowModality(), Qt::NonModal);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), window);
  ASSERT_NE(window->windowHandle(), nullptr);
  EXPECT_EQ(window->windowHandle()->transientParent(), page->windowHandle());
  EXPECT_EQ(QGuiApplication::modalWindow(), window->windowHandle());
}

// The page's heading fits its text and lies clear of every button of the page.
void expectHeadingShowsWhole(frmWizardPage* page) {
  QLabel* heading = page->mainText();
  const QFontMetrics metrics = heading->fontMetrics();
  EXPECT_GE(heading->width(), metrics.horizontalAdvance(heading->text())) << heading->text().toStdString();
  EXPECT_GE(heading->height(), heading->heightForWidth(heading->width()));
  for (QPushButton* button : page->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
    EXPECT_FALSE(heading->geometry().intersects(button->geometry())) << button->objectName().toStdString();
}

class WizardPagesWithTheProgramsWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = std::getenv("HVX_BIN_DIR");
    for (const char* library : {"HalvexDisc", "HalvexNICTest", "HalvexCPU"})
      NativeLibrary::overridePath(library, bin_ + "/lib" + library + ".so");
    settings_.SaveSetting("Settings", "StartupWizard", "0");
    DeskApplication::Options options;
    options.programFolder = bin_;   // with quick.bt and full.bt
    options.settings = &settings_;
    options.webView = false;
    desk_ = std::make_unique<DeskApplication>(options);
    Main(*desk_);
    ASSERT_NE(desk_->mainWindow(), nullptr);
    pages_ = &desk_->systemTools().wizard(desk_->mainWindow());
  }
  void TearDown() override {
    desk_.reset();
    NativeLibrary::clearOverrides();
  }
  // Shows wizard page `index` as the start-up loop does, while `user` acts; false when the
  // user did not get through the steps.
  bool showPage(int index, User& user) {
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
      while (QWidget* top = QApplication::activeModalWidget()) {
        top->close();
        QCoreApplication::processEvents();
      }
    });
    giveUp.start(90000);
    pages_->showPage(index);
    return user.done();
  }
  static bool pageOnTop(QWidget* top, int index) {
    auto* page = qobject_cast<frmWizardPage*>(top);
    return page != nullptr && page->index() == index;
  }

  platform::fakes::RecordingUi ui_;
  platform::fakes::ScopedUi scopedUi_{ui_};
  MemorySettingsStore settings_;
  std::string bin_;
  std::unique_ptr<DeskApplication> desk_;
  WizardPages* pages_ = nullptr;
};

TEST_F(WizardPagesWithTheProgramsWindows, QuickBatchOpensTheBatchWindowModalOverPageNine) {
  frmWizardPage* page = pages_->page(9);
  bool batchSeen = false, clickReached = false;
  User user({
      {[](QWidget* top) { return pageOnTop(top, 9); },
       [&](QWidget*) {
         expectHeadingShowsWhole(page);
         shot("wizard-page9");
         click(page->imgQuick());
       }},
      {[](QWidget* top) { return qobject_cast<frmBatchFile*>(top) != nullptr; },
       [&](QWidget* top) {
         auto* batch = static_cast<frmBatchFile*>(top);
         batchSeen = true;
         expectModalOver(batch, page);
         shot("wizard-page9-batch");
         EXPECT_EQ(batch->BatchFile(), bin_ + "/quick.bt");
         EXPECT_FALSE(batch->tickedKeys().empty()) << "the quick batch file's tests are ticked";
         // The user's click reaches the window.
         const bool before = batch->chkSaveLogToFile()->isChecked();
         ASSERT_TRUE(batch->chkSaveLogToFile()->isEnabled());
         clickBox(batch->chkSaveLogToFile());
         clickReached = batch->chkSaveLogToFile()->isChecked() != before;
         batch->imgClose_Click();
       }},
      // The page stays open after the batch window closes.
      {[](QWidget* top) { return pageOnTop(top, 9); }, [&](QWidget*) { click(page->imgCancel()); }},
  });
  EXPECT_TRUE(showPage(9, user)) << "stopped after step " << user.stepsDone();
  EXPECT_TRUE(batchSeen);
  EXPECT_TRUE(clickReached) << "the batch window took no click";
  for (const auto& box : ui_.messageBoxes()) ADD_FAILURE() << box.title << ": " << box.text;
}

TEST_F(WizardPagesWithTheProgramsWindows, YesOnPageEightOpensTheReportModalOverThePage) {
  frmWizardPage* page = pages_->page(8);
  bool reportSeen = false;
  User user({
      {[](QWidget* top) { return pageOnTop(top, 8); }, [&](QWidget*) { click(page->imgEdit()); }},
      {[](QWidget* top) { return qobject_cast<frmSnapShot*>(top) != nullptr; },
       [&](QWidget* top) {
         auto* report = static_cast<frmSnapShot*>(top);
         reportSeen = true;
         expectModalOver(report, page);
         EXPECT_TRUE(waitFor([&] { return report->builds() == 1; })) << "the report is built as the window opens";
         shot("wizard-page8-report");
         report->reject();
       }},
      {[](QWidget* top) { return pageOnTop(top, 8); }, [&](QWidget*) { click(page->imgCancel()); }},
  });
  EXPECT_TRUE(showPage(8, user)) << "stopped after step " << user.stepsDone();
  EXPECT_TRUE(reportSeen);
  for (const auto& box : ui_.messageBoxes()) ADD_FAILURE() << box.title << ": " << box.text;
}

}  // namespace
}  // namespace hvx::desk
