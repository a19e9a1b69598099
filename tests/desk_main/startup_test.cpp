// The start-up procedure's order, the wizard loop and the tip of the day.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "desk/main/startup.h"

namespace hvx::desk {
namespace {

// Records every step; the wizard pages are scripted: each call plays the next (direction,
// remote mode) a user would leave the page with.
class RecordingSteps : public IStartupSteps {
 public:
  // The name of each step, in the order Main called it.
  std::vector<std::string> calls;
  // The wizard setting defaults to empty, which runs the wizard; tips default to "false".
  std::string wizardSetting, tipsSetting = "false";
  // How the user leaves a page: direction 2 is Next and 1 is Back, as nextWizardIndex reads them;
  // cancel sets the step to 0, and finish sets it to 0 after the move.
  struct PageExit {
    int16_t direction;
    bool remote = false;
    bool cancel = false;
    bool finish = false;
  };
  std::vector<PageExit> user;
  std::vector<int> pagesShown;

  void deleteHddXmlFile() override { calls.push_back("deleteHddXml"); }
  void loadSettings() override { calls.push_back("loadSettings"); }
  void showSplash() override { calls.push_back("showSplash"); }
  void createHardwareConfiguration() override { calls.push_back("createHardware"); }
  void waitOneSecond() override { calls.push_back("waitOneSecond"); }
  void createRemoteObjects() override { calls.push_back("createRemote"); }
  void recreateSessionLog() override { calls.push_back("sessionLog"); }
  void createWindows() override { calls.push_back("createWindows"); }
  void loadMainWindow() override { calls.push_back("loadMain"); }
  void unloadSplash() override { calls.push_back("unloadSplash"); }
  void showMainWindow() override { calls.push_back("showMain"); }
  std::string startupWizardSetting() override { return wizardSetting; }
  std::string startupTipsSetting() override { return tipsSetting; }
  // Returns true for every page; an empty script leaves direction 0, as a page closed by its frame
  // would. Remote mode is taken only on page 1, and the step moves +1 on Next and -1 otherwise.
  bool showWizardPage(int index) override {
    pagesShown.push_back(index);
    WizardState& s = wizardState();
    s.WizardDirection = 0;   // a page that is closed by its frame ends the wizard
    if (user.empty()) return true;
    const PageExit exit = user.front();
    user.erase(user.begin());
    if (exit.cancel) {
      s.WizardStep = 0;
      return true;
    }
    if (index == 1) s.WizardRemoteMode = exit.remote;
    s.WizardDirection = exit.direction;
    s.WizardStep = static_cast<int16_t>(s.WizardStep + (exit.direction == 2 ? 1 : -1));
    if (exit.finish) s.WizardStep = 0;
    return true;
  }
  void showTipOfTheDay() override { calls.push_back("tip"); }
};

// The full start order; a tip, when shown, comes after showMain.
const std::vector<std::string> kStartOrder = {"deleteHddXml",   "loadSettings",  "showSplash",    "createHardware",
                                              "waitOneSecond",  "createRemote",  "sessionLog",    "createWindows",
                                              "loadMain",       "unloadSplash",  "showMain"};

class StartupTest : public ::testing::Test {
 protected:
  // wizardState() is shared by every test, so it is reset before each one.
  void SetUp() override { wizardState() = WizardState{}; }
};

TEST_F(StartupTest, StepsRunInTheirOrderAndWizardOffEndsAfterTheMainWindow) {
  RecordingSteps steps;
  steps.wizardSetting = "0";
  steps.tipsSetting = "true";   // no tip either when the wizard is switched off
  Main(steps);
  EXPECT_EQ(steps.calls, kStartOrder);
  EXPECT_TRUE(steps.pagesShown.empty());
}

// "" and "00" both run the wizard, so only the exact "0" turns it off; the tip needs the exact,
// case-sensitive "true", which is why "True" shows none.
TEST_F(StartupTest, WizardRunsForEveryOtherSettingAndTipOnlyForExactTrue) {
  struct Case {
    std::string wizard, tips;
    bool tipShown;
  } cases[] = {{"", "true", true}, {"1", "true", true}, {"", "True", false}, {"1", "false", false},
               {"00", "true", true}, {"1", "", false}};
  for (const Case& c : cases) {
    wizardState() = WizardState{};
    RecordingSteps steps;
    steps.wizardSetting = c.wizard;
    steps.tipsSetting = c.tips;
    // Next on page 1 moves to page 2, where Cancel ends the wizard, so each case shows pages 1 and
    // 2.
    steps.user = {{2, false, false, false}, {0, false, true, false}};   // Next, then Cancel
    Main(steps);
    std::vector<std::string> expected = kStartOrder;
    if (c.tipShown) expected.push_back("tip");
    EXPECT_EQ(steps.calls, expected) << "wizard '" << c.wizard << "' tips '" << c.tips << "'";
    EXPECT_EQ(steps.pagesShown, (std::vector<int>{1, 2})) << c.wizard;
  }
}

TEST_F(StartupTest, LocalWizardWalksTheTenPagesAndFinishes) {
  RecordingSteps steps;
  for (int i = 1; i < 10; ++i) steps.user.push_back({2});
  // Next from page 10 stays on 10, so only finish ends the walk.
  steps.user.push_back({2, false, false, true});   // Next on the last page saves and ends
  RunStartupWizard(steps);
  EXPECT_EQ(steps.pagesShown, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(StartupTest, RemoteWizardGoesThroughItsOwnPagesAndBackFromTwoReturnsToTwelve) {
  RecordingSteps steps;
  // Remote mode is set once, on page 1, and stays on, so Back from page 2 returns to 12 instead of
  // 1.
  steps.user = {{2, true}, {2}, {2}, {1}, {2}, {2}, {0, false, true}};
  RunStartupWizard(steps);
  // 1 → 11 → 12 (frmWizard13) → 2, Back → 12, Next → 2 → 3, then cancelled.
  EXPECT_EQ(steps.pagesShown, (std::vector<int>{1, 11, 12, 2, 12, 2, 3}));
}

TEST_F(StartupTest, PageClosedByItsFrameEndsTheWizard) {
  RecordingSteps steps;
  // After page 2 the script is empty, so direction stays 0 and the loop ends.
  steps.user = {{2}};   // page 2 is then closed: direction stays 0
  RunStartupWizard(steps);
  EXPECT_EQ(steps.pagesShown, (std::vector<int>{1, 2}));
}

TEST_F(StartupTest, MissingWizardPagesEndTheLoop) {
  struct NoPages : RecordingSteps {
    bool showWizardPage(int index) override {
      pagesShown.push_back(index);
      // Reporting page 1 as missing ends the loop before any move.
      return false;
    }
  } steps;
  RunStartupWizard(steps);
  EXPECT_EQ(steps.pagesShown, (std::vector<int>{1}));
}

TEST(WizardIndex, TableOfMoves) {
  struct Row {
    int index;
    int next, back, nextRemote, backRemote;
  } rows[] = {
      {1, 2, 1, 11, 1},  {2, 3, 1, 3, 12},  {3, 4, 2, 4, 2},   {4, 5, 3, 5, 3},     {5, 6, 4, 6, 4},   {6, 7, 5, 7, 5},
      {7, 8, 6, 8, 6},   {8, 9, 7, 9, 7},   {9, 10, 8, 10, 8}, {10, 10, 9, 10, 9}, {11, 12, 1, 12, 1}, {12, 2, 11, 2, 11},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(nextWizardIndex(r.index, 2, false), r.next) << r.index;
    EXPECT_EQ(nextWizardIndex(r.index, 1, false), r.back) << r.index;
    EXPECT_EQ(nextWizardIndex(r.index, 2, true), r.nextRemote) << r.index;
    EXPECT_EQ(nextWizardIndex(r.index, 1, true), r.backRemote) << r.index;
    // Direction 3 is neither Next nor Back and leaves the index as it is.
    EXPECT_EQ(nextWizardIndex(r.index, 3, false), r.index) << "cancel keeps the index";
  }
}

}  // namespace
}  // namespace hvx::desk
