// The start-up wizard walked page by page through the start-up loop, offscreen: a scripted
// user presses the pages' own buttons.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "desk/main/global_settings.h"
#include "desk/main/settings_store.h"
#include "desk/main/startup.h"
#include "desk/tools/frm_options.h"
#include "desk/tools/frm_wizard.h"
#include "platform/fakes/recording_ui.h"
#include "tests/support/temp_folder.h"

namespace hvx::desk {
namespace {

using platform::fakes::RecordingUi;
using platform::fakes::ScopedUi;

// Stands in for the remote link and only records what the wizard gives it. StartRemote counts each
// call; when connects is true it sets status to 3 and reports success, and when false it leaves
// status alone and returns false, which is what the failed-connection test relies on.
class FakeRemote final : public IToolsRemoteLink {
 public:
  int32_t ConnectionStatus() override { return status; }
  std::string ServerAddress() override { return address; }
  void ServerAddress(const std::string& a) override { address = a; }
  int32_t ServerPort() override { return port; }
  void ServerPort(int32_t p) override { port = p; }
  void SocketRunMode(int32_t m) override { mode = m; }
  bool StartRemote() override {
    ++starts;
    if (connects) status = 3;
    return connects;
  }
  bool CleanupRequest(uint8_t, const std::string&, std::string&, int32_t&) override { return false; }
  // The port starts at 5001, which page 12 must show on its first visit; starts is 0 on the local
  // path and 1 on the remote path.
  int32_t status = 0, port = 5001, mode = 0, starts = 0;
  std::string address = "127.0.0.1";
  bool connects = true;
};

// The start-up loop with only the wizard's step.
class WizardSteps final : public IStartupSteps {
 public:
  // Only a reference to the pages is kept, so every test declares its WizardPages before the
  // WizardSteps that uses it.
  explicit WizardSteps(WizardPages& pages) : pages_(pages) {}
  void deleteHddXmlFile() override {}
  void loadSettings() override {}
  void showSplash() override {}
  void createHardwareConfiguration() override {}
  void waitOneSecond() override {}
  void createRemoteObjects() override {}
  void recreateSessionLog() override {}
  void createWindows() override {}
  void loadMainWindow() override {}
  void unloadSplash() override {}
  void showMainWindow() override {}
  // With an empty wizard setting the loop enters the wizard; tips are off, so the loop shows only
  // wizard pages.
  std::string startupWizardSetting() override { return ""; }
  std::string startupTipsSetting() override { return "false"; }
  // Each index is recorded before the page is shown, so shown keeps the exact page order, revisits
  // included (12 and 2 twice on the remote path). The page's result goes back to the start-up loop
  // unchanged.
  bool showWizardPage(int index) override {
    shown.push_back(index);
    return pages_.showPage(index);
  }
  void showTipOfTheDay() override {}
  std::vector<int> shown;
  std::vector<std::string> captions;

 private:
  WizardPages& pages_;
};

class WizardWalk : public ::testing::Test {
 protected:
  // The program folder holds quick.bt but no full.bt, so on page 9 Quick opens the batch window
  // and Full gives a message box. The page callbacks only log into events_, and showModal hands
  // each modal window to user() so the scripted user acts while the window is open.
  void SetUp() override {
    hvx::testsupport::WriteFile(program_.path() + "/quick.bt", "batch");
    context_.settings = &store_;
    context_.programFolder = program_.path();
    context_.links.remote = &remote_;
    context_.links.showSnapshotReport = [this](QWidget*) { events_.push_back("report"); };
    context_.links.showBatchWindow = [this](QWidget*, const std::string& file) { events_.push_back("batch " + file); };
    context_.links.showModal = [this](QWidget& window) { user(window); };
    // Settings are shared by the whole process, so they are cleared here to keep one test's wizard
    // state out of the next.
    GlobalSettings() = {};
  }
  // What the user does on each page: the script for the page index, else Next.
  void user(QWidget& window) {
    // An Edit button opened the Options dialog: the enabled tab and the visible frame are logged
    // and OK is pressed. For example, page 2 logs "options tab 1 frame 1" and page 3 logs "options
    // tab 4 frame 4", matching wizardOptionsTab.
    if (auto* options = qobject_cast<frmOptions*>(&window)) {
      events_.push_back("options tab " + std::to_string(options->EnabledTabs()) + " frame " +
                        std::to_string(options->visibleFrame()));
      options->imgOK()->click();
      return;
    }
    auto* page = qobject_cast<frmWizardPage*>(&window);
    ASSERT_NE(page, nullptr);
    captions_.push_back(page->windowTitle().toStdString());
    // Each page index has a queue of actions, and each visit takes the front one. A page visited
    // twice, such as 12 on the remote path, runs its second action on the second visit; once the
    // queue is empty, the page just gets Next.
    auto script = script_.find(page->index());
    if (script != script_.end() && !script->second.empty()) {
      auto action = script->second.front();
      script->second.erase(script->second.begin());
      action(*page);
      return;
    }
    page->imgNext()->click();
  }

  MemorySettingsStore store_;
  FakeRemote remote_;
  hvx::testsupport::TempFolder program_{"hvx-wizard"};
  WizardContext context_;
  std::vector<std::string> events_, captions_;
  std::map<int, std::vector<std::function<void(frmWizardPage&)>>> script_;
};

TEST_F(WizardWalk, LocalPathFromPageOneToFinish) {
  RecordingUi ui;
  ScopedUi scoped(ui);
  script_[3] = {[](frmWizardPage& p) {
    p.imgEdit()->click();
    p.imgEdit()->click();   // the same dialog twice, still on its one tab
    p.imgNext()->click();
  }};
  script_[2] = {[](frmWizardPage& p) {
    p.imgEdit()->click();
    p.imgNext()->click();
  }};
  script_[8] = {[](frmWizardPage& p) {
    p.imgEdit()->click();
    p.imgNext()->click();
  }};
  script_[9] = {[](frmWizardPage& p) {
    p.imgQuick()->click();
    p.imgFull()->click();   // no full.bt in this program folder
    p.imgNext()->click();
  }};
  script_[10] = {[](frmWizardPage& p) {
    EXPECT_TRUE(p.option(0)->isChecked()) << "Yes is offered whatever is stored";
    p.imgNext()->click();
  }};
  // The pages come first because the steps keep a reference to them.
  WizardPages pages(context_, nullptr);
  WizardSteps steps(pages);
  // The whole wizard runs inside this call: each page's modal show enters user() and returns once
  // a button has closed the page.
  RunStartupWizard(steps);

  EXPECT_EQ(steps.shown, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(captions_.front(), "Wizard Step 1 ");
  EXPECT_EQ(captions_[2], "Wizard Step 3 - Computer/Technician Informaion");
  EXPECT_EQ(captions_.back(), "Wizard Step 10 - Wizard Options");
  // Page 2's Edit and page 3's two Edits open Options. Page 8's Edit opens the snapshot report
  // instead, because its options tab is 0. Page 9's Quick opens the batch window on quick.bt, and
  // Full logs nothing.
  EXPECT_EQ(events_, (std::vector<std::string>{"options tab 1 frame 1", "options tab 4 frame 4", "options tab 4 frame 4",
                                               "report", "batch " + program_.path() + "/quick.bt"}));
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, "Cannot find the Full batch testing file");
  // The Options dialogs' OK stored the wizard switch on (empty setting = on); Finish with Yes too.
  EXPECT_EQ(store_.GetSetting("Settings", "StartupWizard", "?"), "1");
  // Finish puts the wizard step back to 0, and the local path never starts the remote link.
  EXPECT_EQ(wizardState().WizardStep, 0);
  EXPECT_EQ(remote_.starts, 0);
}

// By keys alone: every page opens where Return moves on, so Return alone walks the wizard from
// its first page to Finish, one step a press, and opens nothing on the way (Return once went back
// from a page that opened on Back, and opened the batch window from the batch testing page).
TEST_F(WizardWalk, ReturnAloneWalksFromPageOneToFinish) {
  // Each wait ends as soon as its condition holds, so this long bound is only spent when the walk
  // fails.
  constexpr int kActivationMs = 30000;
  RecordingUi ui;
  ScopedUi scoped(ui);
  int returns = 0;
  // No script here: every page is really shown and activated, and one Return goes to whichever
  // control holds the keyboard focus.
  context_.links.showModal = [&](QWidget& window) {
    auto* page = qobject_cast<frmWizardPage*>(&window);
    if (page == nullptr) {   // Return opened another window: the walk fails, the window closes
      events_.push_back("opened " + window.objectName().toStdString());
      window.close();
      return;
    }
    captions_.push_back(page->windowTitle().toStdString());
    page->show();
    // Without an active window there may be no focus widget, so the key would reach no control.
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page, kActivationMs));
    // A walk that turns back and forth is cut short: a closed page ends the wizard.
    if (++returns > 10) {
      // Ten presses are exactly the straight walk from page 1 to page 10, so an eleventh visit
      // means the walk turned back.
      page->reject();
      return;
    }
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no control has the keyboard";
    QTest::keyClick(focus, Qt::Key_Return);
    // A page that stays visible after Return fails here, naming its index.
    EXPECT_TRUE(QTest::qWaitFor([page] { return !page->isVisible(); }, kActivationMs)) << page->index();
  };
  WizardPages pages(context_, nullptr);
  WizardSteps steps(pages);
  RunStartupWizard(steps);

  EXPECT_EQ(steps.shown, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(captions_.back(), "Wizard Step 10 - Wizard Options");
  // Nothing but wizard pages may open; front() is only read when the check fails and the vector is
  // not empty.
  EXPECT_TRUE(events_.empty()) << events_.front();
  EXPECT_TRUE(ui.messageBoxes().empty());
  EXPECT_EQ(store_.GetSetting("Settings", "StartupWizard", "?"), "1") << "Finish with Yes chosen";
  EXPECT_EQ(wizardState().WizardStep, 0);
}

// Choosing the second option on page 1 takes the remote path through pages 11 and 12. A bad port
// keeps page 12 open with a message. Back from page 2 returns to page 12, and No on the last page
// stores "0".
TEST_F(WizardWalk, RemotePathConnectsAndBackFromTwoReturnsToTwelve) {
  RecordingUi ui;
  ScopedUi scoped(ui);
  script_[1] = {[](frmWizardPage& p) {
    p.option(1)->setChecked(true);
    p.imgNext()->click();
  }};
  script_[12] = {
      [](frmWizardPage& p) {
        EXPECT_TRUE(p.option(1)->isChecked());
        // While the second option is checked, the address box is disabled.
        EXPECT_FALSE(p.textboxServerAddress()->isEnabled());
        EXPECT_EQ(p.textboxServerPort()->text(), "5001");
        p.option(0)->setChecked(true);
        p.textboxServerAddress()->setText("127.0.0.1");
        p.textboxServerPort()->setText("50x1");
        p.imgNext()->click();   // not a port: the page stays
        EXPECT_EQ(wizardState().WizardDirection, 0) << "the page stays";
        p.textboxServerPort()->setText("5123");
        p.imgNext()->click();
      },
      [](frmWizardPage& p) {
        EXPECT_EQ(p.textboxServerPort()->text(), "5123") << "the address and port last given to the link";
        EXPECT_TRUE(p.option(1)->isChecked());
        p.imgNext()->click();
      }};
  script_[2] = {[](frmWizardPage& p) { p.imgBack()->click(); }};
  script_[10] = {[](frmWizardPage& p) {
    p.option(1)->setChecked(true);
    p.imgNext()->click();
  }};
  WizardPages pages(context_, nullptr);
  WizardSteps steps(pages);
  RunStartupWizard(steps);

  // The remote path shifts step numbers by two: page 2 is captioned Step 4 and page 10 is
  // captioned Step 12, against Step 2 and Step 10 on the local path.
  EXPECT_EQ(steps.shown, (std::vector<int>{1, 11, 12, 2, 12, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(captions_[1], "Wizard Step 2 - Warnings");
  EXPECT_EQ(captions_[5], "Wizard Step 4 - User Information");
  EXPECT_EQ(captions_.back(), "Wizard Step 12 - Wizard Options");
  EXPECT_EQ(remote_.starts, 1);
  // Connecting hands the link run mode 1 and the last port accepted on page 12.
  EXPECT_EQ(remote_.mode, 1);
  EXPECT_EQ(remote_.port, 5123);
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, "The port must be a whole number from 1 to 65535.");
  EXPECT_EQ(store_.GetSetting("Settings", "StartupWizard", "?"), "0");
}

// A connection that fails gives one exclamation message, and the wizard still goes on to page 2.
// Cancel on page 3 ends it without writing the wizard setting, while Finish writes "1" or "0".
TEST_F(WizardWalk, FailedConnectionWarnsAndMovesOnCancelStoresNothing) {
  RecordingUi ui;
  ScopedUi scoped(ui);
  remote_.connects = false;
  script_[1] = {[](frmWizardPage& p) {
    p.option(1)->setChecked(true);
    p.imgNext()->click();
  }};
  script_[12] = {[](frmWizardPage& p) {
    p.option(0)->setChecked(true);
    p.imgNext()->click();
  }};
  script_[3] = {[](frmWizardPage& p) { p.imgCancel()->click(); }};
  WizardPages pages(context_, nullptr);
  WizardSteps steps(pages);
  RunStartupWizard(steps);
  EXPECT_EQ(steps.shown, (std::vector<int>{1, 11, 12, 2, 3}));
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, "Could not connect to HalvexRemoteClient!");
  EXPECT_EQ(ui.messageBoxes()[0].icon, platform::MessageIcon::kExclamation);
  EXPECT_FALSE(store_.contains("Settings", "StartupWizard"));
}

// Every page's main text fits its label, and the label lies clear of the page's buttons and
// boxes (page 9's "Batch testing" once lay under its three buttons, only the "B" showing).
TEST(WizardPageLayout, MainTextShowsWholeClearOfTheControls) {
  // Each of the 12 pages is laid out with Form_Load and its main label is then measured. Only
  // direct children that are buttons or line edits are tested for overlap.
  MemorySettingsStore store;
  WizardContext context;
  context.settings = &store;
  WizardPages pages(context, nullptr);
  for (int index = 1; index <= 12; ++index) {
    frmWizardPage* page = pages.page(index);
    page->Form_Load();
    QLabel* text = page->mainText();
    const QFontMetrics metrics = text->fontMetrics();
    // The first word cannot be wrapped, so a label narrower than that word would clip it.
    const int widest = metrics.horizontalAdvance(text->text().section(' ', 0, 0));
    EXPECT_GE(text->width(), widest) << index;
    // heightForWidth gives the height the wrapped text needs at the label's width; anything
    // shorter cuts off lines.
    EXPECT_GE(text->height(), text->heightForWidth(text->width())) << index << ": the text is cut off";
    if (index == 9) EXPECT_GE(text->width(), metrics.horizontalAdvance(text->text())) << "one line";
    EXPECT_TRUE(page->rect().contains(text->geometry())) << index;
    for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLineEdit*>(control)) continue;
      EXPECT_FALSE(text->geometry().intersects(control->geometry()))
          << index << ": the text lies under " << control->objectName().toStdString();
    }
  }
}

TEST(WizardCaptions, StepNumbersAndOptionsTabs) {
  EXPECT_EQ(wizardCaption(6, 8), "Wizard Step 8 - Ratings Table");
  EXPECT_EQ(wizardCaption(12, 9), "Wizard Step 3 - Connect to system administrator's computer");
  // Entry i-1 is the Options tab for page i; 0 means the page opens no Options tab, as page 8,
  // whose Edit opens the report.
  const int tabs[] = {0, 1, 4, 3, 2, 5, 6, 0, 0, 0, 0, 0};
  for (int index = 1; index <= 12; ++index) EXPECT_EQ(wizardOptionsTab(index), tabs[index - 1]) << index;
}

}  // namespace
}  // namespace hvx::desk
