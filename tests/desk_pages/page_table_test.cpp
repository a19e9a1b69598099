// Page table, history and the page-switching clicks of the page pane.
#include <gtest/gtest.h>

#include <sstream>

#include "desk/pages/page_host.h"
#include "fakes.h"

namespace hvx::desk {
namespace {

using testing::FakeDescription;
using testing::FakeHandlers;
using testing::FakeHardware;
using testing::FakeSettings;

// Family value in the table meaning the page leaves the family unset, so the test expects `family`
// to hold no value.
constexpr int32_t kUnchanged = -1;

// One expected entry of `pageFileOf`; when `file` is empty the id must map to nothing and `family`
// is never read.
struct PageRow {
  int32_t id;
  const char* file;   // "" = no page
  int32_t family;
};

class PageTableTest : public ::testing::TestWithParam<PageRow> {};

TEST_P(PageTableTest, MapsIdToFileAndFamily) {
  const PageRow row = GetParam();
  auto file = pageFileOf(row.id);
  // The no-page check comes first, so the 0 in `family` on rows without a page is never compared.
  if (std::string(row.file).empty()) {
    EXPECT_FALSE(file.has_value()) << row.id;
    return;
  }
  ASSERT_TRUE(file.has_value()) << row.id;
  EXPECT_EQ(file->file, row.file);
  // `kUnchanged` is compared with "no value", not with the number -1; any other value must equal
  // the family exactly.
  if (row.family == kUnchanged) {
    EXPECT_FALSE(file->family.has_value());
  } else {
    EXPECT_EQ(file->family, row.family);
  }
}

// The rows with a page cover the ends and some inner ids of each range (0–4, 21–28, 101–119,
// 201–219, 301–319), including the "NoTest" variants at 109, 114, 116 and 119. The ids without a
// page sit just outside each range (3, 5, 20, 29, 100, 120, 200, 220, 300, 320), plus negative ids
// and 1001.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageTableTest,
    ::testing::Values(
        PageRow{0, "Properties/Computer.htm", 0}, PageRow{1, "Properties/Hardware.htm", 0},
        PageRow{2, "Properties/ConfigFiles.htm", kUnchanged}, PageRow{4, "Properties/Snapshot.htm", 0},
        PageRow{21, "Properties/FileContent.htm", kUnchanged}, PageRow{28, "Properties/FileContent.htm", kUnchanged},
        PageRow{101, "Properties/HardwareElemProperties.htm", 0},
        PageRow{108, "Properties/HardwareElemProperties.htm", 0},
        PageRow{109, "Properties/HardwareElemPropertiesNoTest.htm", 0},
        PageRow{110, "Properties/HardwareElemProperties.htm", 0},
        PageRow{114, "Properties/HardwareElemPropertiesNoTest.htm", 0},
        PageRow{115, "Properties/HardwareElemProperties.htm", 0},
        PageRow{116, "Properties/HardwareElemPropertiesNoTest.htm", 0},
        PageRow{119, "Properties/HardwareElemPropertiesNoTest.htm", 0}, PageRow{201, "Test/TestCPU.htm", 1},
        PageRow{204, "Test/TestCDROM.htm", 1}, PageRow{216, "Test/TestSCSI.htm", 1},
        PageRow{218, "Test/TestSYSBOARD.htm", 1}, PageRow{219, "Test/TestIDE.htm", 1},
        PageRow{301, "General Info/GeneralInfoCPU.htm", 2}, PageRow{319, "General Info/GeneralInfoIDE.htm", 2},
        // Ids without a page.
        PageRow{3, "", 0}, PageRow{5, "", 0}, PageRow{20, "", 0}, PageRow{29, "", 0}, PageRow{100, "", 0},
        PageRow{120, "", 0}, PageRow{200, "", 0}, PageRow{220, "", 0}, PageRow{300, "", 0}, PageRow{320, "", 0},
        PageRow{-1, "", 0}, PageRow{-101, "", 0}, PageRow{1001, "", 0}));

// A host over the real pages whose view completes loads only when told.
struct Pane {
  // The services are declared before `host`, so they are built first and destroyed after it; the
  // host only holds pointers to them.
  FakeSettings settings;
  FakeHardware hardware;
  FakeDescription description;
  FakeHandlers handlers;
  NullPageView view;
  // No remote is given here, which is why the last service is `nullptr`.
  PageHost host{HVX_PAGES_DIR, MainWindowServices{&hardware, &settings, &description, &handlers, nullptr}, &view};

  // Completing the load right after the push makes the page ready before the caller looks at it.
  void open(int32_t id) {
    host.PushPage(id);
    view.completeLoad();
  }
};

// Renders history, position, count and current id in one string; for example, after opening page 1
// from the start it gives "[0,1] pos 1 count 2 page 1".
std::string historyText(const PageHost& host) {
  std::ostringstream out;
  out << "[";
  for (size_t i = 0; i < host.mlngHistory().size(); ++i) out << (i ? "," : "") << host.mlngHistory()[i];
  out << "] pos " << host.mlngHistoryPos() << " count " << host.mlngHistoryCount() << " page " << host.mlngPageID();
  return out.str();
}

struct HistoryCase {
  const char* name;
  std::vector<std::string> steps;   // "push N", "back", "next", "first", "last"
  const char* expected;             // historyText after the steps
  // Counts only steps that really load a file: a step that stays put or pushes an id without a
  // page adds nothing.
  int shows;                        // pages opened by the steps
};

class HistoryTest : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(HistoryTest, FollowsTheSequence) {
  Pane pane;
  const HistoryCase& c = GetParam();
  for (const std::string& step : c.steps) {
    // `rfind` at position 0 tests for the "push " prefix, and `stoi` reads the id after it; an
    // unknown step does nothing but still reaches `completeLoad`.
    if (step.rfind("push ", 0) == 0) pane.host.PushPage(std::stoi(step.substr(5)));
    else if (step == "back") pane.host.HistoryBack();
    else if (step == "next") pane.host.HistoryNext();
    else if (step == "first") pane.host.HistoryFirst();
    else if (step == "last") pane.host.HistoryLast();
    // Every step is followed by a completed load, so a later step never starts while an earlier
    // page is still loading.
    pane.view.completeLoad();
  }
  EXPECT_EQ(historyText(pane.host), c.expected);
  EXPECT_EQ(pane.view.shows(), c.shows);
}

// Worked case "BackTwiceThenPushCutsTheRest": the pushes give [0,1,103,203] at pos 3, two backs
// reach pos 1 (page 1), and push 303 drops 103 and 203, giving [0,1,303] at pos 2. The final next
// is already at the end and does nothing. That makes 3+2+1 = 6 shows. First and last reload even
// when they stay at the same position, hence 2 shows in the fresh case.
INSTANTIATE_TEST_SUITE_P(
    Sequences, HistoryTest,
    ::testing::Values(
        HistoryCase{"FreshBackAndNextStay", {"back", "next"}, "[0] pos 0 count 1 page 0", 0},
        HistoryCase{"FreshFirstAndLastReload", {"first", "last"}, "[0] pos 0 count 1 page 0", 2},
        HistoryCase{"PushAppends", {"push 1", "push 103", "push 203"}, "[0,1,103,203] pos 3 count 4 page 203", 3},
        HistoryCase{"BackTwiceThenPushCutsTheRest",
                    {"push 1", "push 103", "push 203", "back", "back", "push 303", "next"},
                    "[0,1,303] pos 2 count 3 page 303", 6},
        HistoryCase{"BackThenNextReturns", {"push 1", "push 103", "back", "next"}, "[0,1,103] pos 2 count 3 page 103",
                    4},
        HistoryCase{"FirstAndLastJump", {"push 1", "push 103", "first", "last"}, "[0,1,103] pos 2 count 3 page 103", 4},
        HistoryCase{"PushingTheShownPageAddsAnEntry", {"push 205", "push 205"}, "[0,205,205] pos 2 count 3 page 205",
                    2},
        HistoryCase{"IdWithoutPageIsPushedButOpensNothing", {"push 1", "push 3"}, "[0,1,3] pos 2 count 3 page 3", 1},
        HistoryCase{"BackAtStartAndNextAtEndDoNothing", {"push 101", "next", "back", "back"},
                    "[0,101] pos 0 count 2 page 0", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// An id without a page still becomes the current id, but the old document stays on screen and the
// ready flag is not raised.
TEST(PageHost, IdWithoutPageKeepsTheShownPageAndLeavesTheFlagDown) {
  Pane pane;
  pane.open(1);
  ASSERT_TRUE(pane.host.mbPageReady());
  auto shown = pane.view.shownDocument();
  pane.host.PushPage(3);
  EXPECT_FALSE(pane.host.mbPageReady());
  EXPECT_EQ(pane.view.shownDocument(), shown);
  EXPECT_EQ(pane.host.mlngPageID(), 3);
  // A load that was still under way cannot raise the flag for the page opened last.
  EXPECT_FALSE(pane.view.completeLoad());
  EXPECT_FALSE(pane.host.mbPageReady());
}

// Ids 2 and 24 must leave the family as 302 set it, and 0 must set it back to properties.
TEST(PageHost, FamilyFollowsThePagesThatSetIt) {
  Pane pane;
  for (int32_t id : {302, 2, 24}) pane.open(id);
  EXPECT_EQ(pane.host.mlngPageFamily(), kFamilyGeneralInfo);
  for (int32_t id : {301, 0}) pane.open(id);
  EXPECT_EQ(pane.host.mlngPageFamily(), kFamilyProperties);
  pane.open(215);
  EXPECT_EQ(pane.host.mlngPageFamily(), kFamilyTests);
}

// The base URL is checked right after the push with no completed load, so the path is fixed when
// the page is pushed.
TEST(PageHost, PageFileIsOpenedFromThePagesFolder) {
  Pane pane;
  pane.host.PushPage(204);
  EXPECT_EQ(pane.view.baseUrl(), std::string(HVX_PAGES_DIR) + "/Test/TestCDROM.htm");
  // An id without a page has an empty path.
  EXPECT_EQ(pane.host.pagePath(3), "");
}

// Page opened first, element id of the tab clicked, and the id that click should open.
struct TabCase {
  int32_t page;
  const char* tab;
  int32_t opens;
};

class TabTest : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabTest, TabClickOpensTheComponentsPage) {
  Pane pane;
  const TabCase c = GetParam();
  pane.open(c.page);
  const int32_t entries = pane.host.mlngHistoryCount();
  pane.view.click(c.tab);
  EXPECT_EQ(pane.host.mlngPageID(), c.opens);
  EXPECT_EQ(pane.host.mlngHistoryCount(), entries + 1);
  EXPECT_EQ(pane.host.mlngHistory().back(), c.opens);
}

// Clicking the tab of the page's own family (205 with tdTest) reopens the same id and still adds a
// history entry.
INSTANTIATE_TEST_SUITE_P(Tabs, TabTest,
                         ::testing::Values(TabCase{205, "tdGeneralInfo", 305}, TabCase{305, "tdProperties", 105},
                                           TabCase{205, "tdTest", 205}, TabCase{103, "tdTest", 203},
                                           TabCase{319, "tdProperties", 119}, TabCase{217, "tdGeneralInfo", 317}));

// Item -1 unchecks every button of the group, and then the view image opens the page itself again
// as a new entry.
TEST(PageHost, ViewImageOpensTheChosenItem) {
  struct Case {
    int32_t page;
    const char* group;
    int item;   // -1: nothing chosen
    int32_t opens;
  };
  // The hardware items do not open at a fixed offset (item 0 opens 101 but item 15 opens 117), so
  // each pair is listed.
  for (const Case& c : {Case{1, "rgHardware", 15, 117}, Case{1, "rgHardware", 8, 109}, Case{1, "rgHardware", 0, 101},
                        Case{1, "rgHardware", 17, 119}, Case{1, "rgHardware", -1, 1}, Case{2, "rgFiles", 7, 28},
                        Case{2, "rgFiles", 0, 21}, Case{2, "rgFiles", -1, 2}}) {
    SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.item));
    // A fresh pane for each case keeps the history counts from carrying over between cases.
    Pane pane;
    pane.open(c.page);
    auto doc = pane.host.document();
    if (c.item < 0) {
      for (Element radio : doc->getElementsByName(c.group)) radio.setChecked(false);
    } else {
      pane.view.click(std::string(c.group) + std::to_string(c.item), true);
      // The click reached the document: exactly one button of the group is on.
      int on = 0;
      for (Element radio : doc->getElementsByName(c.group)) on += radio.checked();
      EXPECT_EQ(on, 1);
    }
    const int32_t entries = pane.host.mlngHistoryCount();
    pane.view.click("imgView");
    EXPECT_EQ(pane.host.mlngPageID(), c.opens);
    EXPECT_EQ(pane.host.mlngHistoryCount(), entries + 1);
  }
}

TEST(PageHost, ResetHistoryGoesBackToTheInitialState) {
  Pane pane;
  pane.open(101);
  pane.open(201);
  pane.host.ResetHistory();
  EXPECT_EQ(historyText(pane.host), "[0] pos 0 count 1 page 0");
}

}  // namespace
}  // namespace hvx::desk
