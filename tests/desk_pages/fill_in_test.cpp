// The fill-in that runs when a page has loaded: information, configuration-file and title pages,
// the bindings of the clickable elements, and pages that are replaced while they are filled.
#include <gtest/gtest.h>

#include "desk/pages/page_host.h"
#include "desk/pages/xslt_transform.h"
#include "fakes.h"

namespace hvx::desk {
namespace {

using testing::FakeDescription;
using testing::FakeHandlers;
using testing::FakeHardware;
using testing::FakeRemote;
using testing::FakeSettings;

// Everything one page host needs. The fakes are declared before host, so they are constructed
// first and destroyed after it.
struct Pane {
  FakeSettings settings;
  FakeHardware hardware;
  FakeDescription description;
  FakeHandlers handlers;
  FakeRemote remote;
  NullPageView view;
  PageHost host;

  // withRemote decides whether the host gets the remote service or a null pointer; without it,
  // descriptions come only from the local fake.
  explicit Pane(bool withRemote = false)
      : host(HVX_PAGES_DIR,
             MainWindowServices{&hardware, &settings, &description, &handlers, withRemote ? &remote : nullptr}, &view) {
    testing::loadMachine(description);
  }
  // Pushing a page only loads its template; the fill-in runs when the view reports the load
  // complete, so tests that alter the template call the two steps apart.
  void open(int32_t id) {
    host.PushPage(id);
    view.completeLoad();
  }
  // Both helpers look the element up in the current document, so they follow whatever page was
  // pushed last.
  std::string inner(const std::string& id) { return host.document()->getElementById(id).innerHTML(); }
  bool has(const std::string& id) { return host.document()->getElementById(id).valid(); }
};

struct InfoCase {
  int32_t page;
  int32_t code;
  const char* title;
  const char* image;
  const char* shows;   // a text of the transformed description
};

class InformationPageTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(InformationPageTest, TitleImageAndTransformedDescription) {
  const InfoCase c = GetParam();
  Pane pane;
  pane.open(c.page);
  EXPECT_EQ(pane.inner("tdTitleText"), c.title);
  EXPECT_EQ(pane.inner("tdTitleImage"), std::string("<img src=\"") + c.image + "\">");
  EXPECT_NE(pane.inner("divContent").find(c.shows), std::string::npos) << pane.inner("divContent");
  // Exactly one description request per page load.
  ASSERT_EQ(pane.description.asked.size(), 1u);
  // For configuration-file pages 21 to 28 the index is the file id, page minus 20: page 27 asks
  // (19, 7), which the fake serves from key 107, the 19-7 fixture; every other page asks index 0.
  EXPECT_EQ(pane.description.asked[0], std::make_pair(c.code, c.page >= 21 && c.page <= 28 ? c.page - 20 : 0));
  EXPECT_TRUE(pane.host.mbPageReady());
  EXPECT_TRUE(pane.handlers.warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, InformationPageTest,
    ::testing::Values(InfoCase{0, 14, "Computer Information", "../images/PC.png", "benchhost"},
                      InfoCase{101, 0, "Processor Information", "../images/cpu.png", "Halvex Test CPU 9000"},
                      InfoCase{103, 3, "Hard Disk Drives Information", "../images/hdd.png", "DW 2000 SSD"},
                      InfoCase{105, 2, "Floppy Disk Drives Information", "../images/fdd.png", "Stickmaker"},
                      InfoCase{108, 6, "Network Adapters Information", "../images/network.png", "192.168.1.20"},
                      InfoCase{109, 11, "Modem Information", "../images/modem.png", "Dialtone 56K"},
                      InfoCase{118, 17, "System Board Devices Information", "../images/board.png", "System timer"},
                      InfoCase{119, 18, "IDE Information", "../images/ide.jpg", "SMART"},
                      InfoCase{27, 19, "HOSTS", "../images/file.ico", "/etc/hosts"},
                      InfoCase{21, 19, "AUTOEXEC.BAT", "../images/file.ico", " This file does not exists! "}));

TEST(FillIn, LaunchRowStaysOnlyOnTheNetworkPages) {
  Pane pane;
  pane.open(103);
  EXPECT_FALSE(pane.has("LaunchRow"));
  EXPECT_FALSE(pane.has("anchLaunchNetTool"));
  // Clicking an element that was removed reaches no handler, so only the two later clicks are
  // recorded.
  pane.view.click("anchLaunchNetTool");
  pane.open(108);   // the same page file
  ASSERT_TRUE(pane.has("LaunchRow"));
  pane.view.click("anchLaunchNetTool");
  // Page 208 keeps the row too, so its anchor is bound there as well.
  pane.open(208);
  ASSERT_TRUE(pane.has("LaunchRow"));
  pane.view.click("anchLaunchNetTool");
  EXPECT_EQ(pane.handlers.clicks, (std::vector<std::string>{"LaunchNetTool", "LaunchNetTool"}));
}

TEST(FillIn, TitlePagesWriteTheirCellsAndAskNothing) {
  // What a class style sheet shows for a component nothing is known of (the Parallel page's).
  std::string emptyParallel;
  // Transforming with no document gives the class sheet's frame for an unknown component; its text
  // is what page 116 must show.
  XSLTTransform(nullptr, std::string(HVX_PAGES_DIR) + "/Properties/parallel.xsl", emptyParallel);
  const std::string noInformation = "No information about this component is available on this computer.";
  ASSERT_NE(emptyParallel.find(noInformation), std::string::npos) << emptyParallel;
  struct Case {
    int32_t page;
    const char* title;
    const char* image;
    std::string shows;   // the content area's text once filled
  };
  for (const Case& c : {Case{1, "HARDWARE", "<img src=\"../images/PC.png\">", ""},
                        Case{2, "WINDOWS CONFIGURATION FILES", "<img src=\"../images/folder.ico\">", ""},
                        Case{116, "SCSI Devices Properties", "<img src=\"../images/scsi.png\">", noInformation}}) {
    Pane pane;
    pane.open(c.page);
    EXPECT_EQ(pane.inner("tdTitleText"), c.title);
    EXPECT_EQ(pane.inner("tdTitleImage"), c.image);
    // Title pages fill their cells without asking for a description.
    EXPECT_TRUE(pane.description.asked.empty());
    EXPECT_TRUE(pane.host.mbPageReady());
    // Pages 1 and 2 have no content text to check.
    if (c.shows.empty()) continue;
    // Nothing was asked, so the page says nothing is known, as the Parallel page does; it
    // does not go on saying that the description is being read.
    const std::string content = pane.host.document()->getElementById("divContent").innerText();
    EXPECT_NE(content.find(c.shows), std::string::npos) << c.page << ": " << content;
    EXPECT_EQ(content.find("Reading the hardware description"), std::string::npos) << c.page << ": " << content;
  }
}

TEST(FillIn, PagesWithoutOwnStepsKeepTheirTemplate) {
  for (int32_t id : {216, 316}) {
    Pane pane;
    pane.host.PushPage(id);
    // The title as the template has it, read before the load, so the check below shows the fill-in
    // wrote nothing there.
    const std::string before = pane.host.document()->getElementById("tdTitleText").innerHTML();
    pane.view.completeLoad();
    EXPECT_EQ(pane.inner("tdTitleText"), before);
    EXPECT_FALSE(pane.has("LaunchRow"));
    EXPECT_TRUE(pane.host.mbPageReady());
    EXPECT_TRUE(pane.host.mhdPrint().valid());
  }
}

TEST(FillIn, TestAndGeneralInfoPagesGetTheirTitles) {
  struct Case {
    int32_t page;
    const char* title;
    const char* image;
  };
  for (const Case& c : {Case{209, "Modems Test", "../images/modem.png"}, Case{201, "Processor Test", "../images/cpu.png"},
                        Case{219, "IDE Test", "../images/ide.jpg"},
                        Case{303, "Hard Drive General Information", "../images/hdd.png"},
                        Case{319, "IDE General Information", "../images/ide.jpg"}}) {
    Pane pane;
    pane.open(c.page);
    EXPECT_EQ(pane.inner("tdTitleText"), c.title);
    EXPECT_EQ(pane.inner("tdTitleImage"), std::string("<img src=\"") + c.image + "\">");
  }
}

TEST(FillIn, ModemTestPageBindsNoRunImage) {
  Pane pane;
  pane.open(209);
  // Clicks on page 209's images reach no handler, while the same clicks on 202 reach both, so
  // these handlers are bound per page.
  pane.view.click("imgRunTest");
  pane.view.click("imgSelectAllTests");
  EXPECT_TRUE(pane.handlers.clicks.empty());
  pane.open(202);
  pane.view.click("imgRunTest");
  pane.view.click("imgSelectAllTests");
  EXPECT_EQ(pane.handlers.clicks, (std::vector<std::string>{"RunTest", "SelectAllTests"}));
}

TEST(FillIn, SnapshotPageIsLeftToTheReport) {
  Pane pane;
  pane.open(4);
  // The snapshot page goes whole to the main window with its title, image and style sheet path,
  // and the host asks for no description itself.
  ASSERT_EQ(pane.handlers.snapshots.size(), 1u);
  EXPECT_EQ(pane.handlers.snapshots[0],
            std::string("Snapshot|../images/snapshot.png|") + HVX_PAGES_DIR + "/Properties/snapshot.xsl");
  EXPECT_TRUE(pane.description.asked.empty());
}

TEST(FillIn, DescriptionNotObtainedLeavesTheContentAndStillRaisesTheFlag) {
  Pane pane;
  // The fake still hands out a parsed document, so the 0 result alone must keep the content
  // untouched.
  pane.description.result = 0;
  pane.host.PushPage(101);
  const std::string before = pane.inner("divContent");
  pane.view.completeLoad();
  EXPECT_EQ(pane.inner("tdTitleText"), "Processor Information");
  EXPECT_EQ(pane.inner("divContent"), before);
  EXPECT_TRUE(pane.host.mbPageReady());
  EXPECT_TRUE(pane.handlers.warnings.empty());
}

TEST(FillIn, MissingLibraryIsAWarningNotACrash) {
  Pane pane;
  // Every call now throws: on an information page the error becomes a warning titled Halvex, on
  // configuration-file page 27 a message with the error text alone.
  pane.description.throwError = true;
  pane.open(101);
  EXPECT_EQ(pane.handlers.warnings, (std::vector<std::string>{"Halvex: File not found: HalvexDisc"}));
  pane.open(27);
  EXPECT_EQ(pane.handlers.messages, (std::vector<std::string>{"File not found: HalvexDisc"}));
  EXPECT_TRUE(pane.host.mbPageReady());
}

TEST(FillIn, PageWithoutTheElementsIsSkippedStepByStep) {
  Pane pane;
  // A page file that carries none of the elements the fill-in writes to.
  for (int32_t id : {0, 1, 101, 201, 203, 208, 210, 301}) {
    SCOPED_TRACE(id);
    pane.host.PushPage(id);
    auto doc = pane.host.document();
    for (const char* element : {"tdTitleText", "tdTitleImage", "divContent", "tdCores", "cmbDrive", "cmbNetcard",
                                "chkSSSE3Operations", "chk64BitsRegisters", "chkRead", "chkMIDILeft", "LaunchRow"})
      doc->getElementById(element).remove();
    pane.view.completeLoad();
    // Each step finds its element missing and is skipped, and the page still counts as ready.
    EXPECT_TRUE(pane.host.mbPageReady());
  }
  EXPECT_TRUE(pane.handlers.warnings.empty());
}

TEST(FillIn, PageWithTitleTextButNoTitleImageWarns) {
  Pane pane;
  pane.host.PushPage(101);
  // Only the image cell is missing: the title is still written, then the fill-in stops with a
  // warning naming the element before any description is asked for.
  pane.host.document()->getElementById("tdTitleImage").remove();
  pane.view.completeLoad();
  EXPECT_EQ(pane.inner("tdTitleText"), "Processor Information");
  ASSERT_EQ(pane.handlers.warnings.size(), 1u);
  EXPECT_NE(pane.handlers.warnings[0].find("tdTitleImage"), std::string::npos);
  EXPECT_TRUE(pane.description.asked.empty());
}

TEST(FillIn, ALoadOvertakenByAnotherPageIsNotFilled) {
  Pane pane;
  pane.host.PushPage(101);
  pane.host.PushPage(102);   // before the first page reported its load
  // Only one load completes, and it fills 102 alone: the single request is for component 1, none
  // for 101's component 0.
  EXPECT_TRUE(pane.view.completeLoad());
  EXPECT_EQ(pane.inner("tdTitleText"), "Memory Information");
  EXPECT_EQ(pane.description.asked, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
}

TEST(FillIn, ALateDescriptionNeverLandsInTheNextPage) {
  Pane pane;
  // While the description is being fetched the user opens another page.
  pane.description.beforeAnswer = [&] {
    // The hook clears itself first so it fires once; page 202 then loads without it.
    pane.description.beforeAnswer = nullptr;
    pane.host.PushPage(202);
  };
  pane.open(101);
  // The push inside the call has already made 202 the current page before the call returns.
  EXPECT_EQ(pane.host.mlngPageID(), 202);
  pane.view.completeLoad();
  EXPECT_EQ(pane.inner("tdTitleText"), "Memory Test");
  // The CPU description, which arrived for 101, must appear neither in the log nor anywhere else
  // in the page.
  EXPECT_EQ(pane.inner("divTestLog").find("Halvex Test CPU"), std::string::npos);
  EXPECT_EQ(pane.host.document()->html().find("Halvex Test CPU"), std::string::npos);
  EXPECT_TRUE(pane.host.mbPageReady());
  EXPECT_TRUE(pane.handlers.warnings.empty());
}

TEST(FillIn, RemoteAnswerIsTransformed) {
  // With the remote's default status the request goes to the remote, and the local description is
  // never asked.
  Pane pane(true);
  pane.remote.answer = testing::fixture("machine/3.xml");
  pane.open(103);
  EXPECT_EQ(pane.remote.requests, (std::vector<std::string>{"component 3"}));
  EXPECT_NE(pane.inner("divContent").find("DW 2000 SSD"), std::string::npos);
  EXPECT_TRUE(pane.description.asked.empty());
}

TEST(FillIn, RemoteWithoutAnswerLeavesTheContent) {
  Pane pane(true);
  // No answer is set, so the content keeps its template text; the host does not fall back to the
  // local description.
  pane.host.PushPage(103);
  const std::string before = pane.inner("divContent");
  pane.view.completeLoad();
  EXPECT_EQ(pane.inner("tdTitleText"), "Hard Disk Drives Information");
  EXPECT_EQ(pane.inner("divContent"), before);
  EXPECT_TRUE(pane.description.asked.empty());
}

TEST(FillIn, LinkDroppedDuringTheWaitShowsThisComputer) {
  Pane pane(true);
  // The first status read gives 3, the read after the wait gives 0; the disk page then reads the
  // local description, index 0 of component 3.
  pane.remote.statuses = {3, 0};
  pane.open(103);
  EXPECT_EQ(pane.description.asked, (std::vector<std::pair<int32_t, int32_t>>{{3, 0}}));
  EXPECT_NE(pane.inner("divContent").find("DW 2000 SSD"), std::string::npos);
  // On a configuration-file page the status is read once: the page stays without content.
  Pane files(true);
  files.remote.statuses = {3, 0};
  // The file page reads the status once, asks the remote for file 7 and never falls back.
  files.open(27);
  EXPECT_EQ(files.remote.requests, (std::vector<std::string>{"file 7"}));
  EXPECT_TRUE(files.description.asked.empty());
}

TEST(FillIn, RemoteAnswerThatDoesNotParseGivesTheSheetsFrame) {
  Pane pane(true);
  // Malformed XML still runs the sheet, with no document, so the content shows the sheet's
  // no-information frame.
  pane.remote.answer = "<HARDDISKS><unclosed>";
  pane.open(103);
  EXPECT_NE(pane.inner("divContent").find("No information about this component"), std::string::npos);
}

TEST(FillIn, RemoteAnswerArrivingAfterThePageWasLeftIsDropped) {
  Pane pane(true);
  pane.remote.answer = testing::fixture("machine/3.xml");
  // Navigating during the wait makes the arriving answer stale; it is dropped and page 301 is
  // filled as usual.
  pane.remote.duringWait = [&] {
    pane.remote.duringWait = nullptr;
    pane.host.PushPage(301);
  };
  pane.open(103);
  pane.view.completeLoad();
  EXPECT_EQ(pane.inner("tdTitleText"), "Processor General Information");
  EXPECT_EQ(pane.host.document()->html().find("DW 2000 SSD"), std::string::npos);
}

TEST(FillIn, OutsidePageGetsNoBridgeAndNoFillIn) {
  Pane pane;
  pane.open(101);
  Element title = pane.host.document()->getElementById("tdTitleText");
  pane.host.ShowOutsidePage("https://example.invalid/");
  EXPECT_EQ(pane.view.outsideUrl(), "https://example.invalid/");
  EXPECT_FALSE(pane.view.shownDocument());
  EXPECT_FALSE(title.valid());   // handles into the old page are stale
  // completeLoad returns false: there is no program page to fill.
  EXPECT_FALSE(pane.view.completeLoad());
  EXPECT_FALSE(pane.host.mbPageReady());
  // Still only 101's request: the outside page asked for nothing.
  EXPECT_EQ(pane.description.asked.size(), 1u);
  pane.host.SetTestLogHTML("<p>x</p>");   // no page: nothing to write into
  // A click on an id of the old page changes nothing, and the page id stays 101.
  pane.view.click("tdTest");
  EXPECT_EQ(pane.host.mlngPageID(), 101);
  // Refresh comes back to the program's page.
  pane.host.NavigateToPage();
  pane.view.completeLoad();
  EXPECT_EQ(pane.inner("tdTitleText"), "Processor Information");
}

TEST(FillIn, TestLogGoesIntoThePageThatHasOne) {
  Pane pane;
  pane.open(202);
  pane.host.SetTestLogHTML("<b>Flood 0: OK</b>");
  EXPECT_EQ(pane.inner("divTestLog"), "<b>Flood 0: OK</b>");
  pane.open(102);
  // Page 102 has no divTestLog, so the log text goes nowhere.
  pane.host.SetTestLogHTML("<b>ignored</b>");
  EXPECT_EQ(pane.host.document()->html().find("ignored"), std::string::npos);
}

TEST(FillIn, ChangesAfterTheLoadReachTheViewButTheUsersOwnDoNot) {
  Pane pane;
  pane.open(202);
  // Baseline: the changes the fill-in pushed to the view.
  const int afterFill = pane.view.changes();
  pane.view.click("chkFlood0", true);   // the view already shows this
  EXPECT_EQ(pane.view.changes(), afterFill);
  // The document still takes the user's check, though the view is not told again.
  EXPECT_TRUE(pane.host.document()->getElementById("chkFlood0").checked());
  pane.host.SetTestLogHTML("<p>done</p>");
  // A change the program makes afterwards is pushed to the view once.
  EXPECT_EQ(pane.view.changes(), afterFill + 1);
}

TEST(FillIn, PrintElementPrintsThroughTheView) {
  // A view that counts print calls; this test builds its own host because Pane holds a
  // NullPageView.
  struct CountingView : NullPageView {
    int printed = 0;
    void print() override { ++printed; }
  };
  FakeSettings settings;
  FakeHardware hardware;
  FakeDescription description;
  FakeHandlers handlers;
  CountingView view;
  PageHost host(HVX_PAGES_DIR, MainWindowServices{&hardware, &settings, &description, &handlers, nullptr}, &view);
  host.PushPage(301);
  view.completeLoad();
  view.click("hdPrint");
  EXPECT_EQ(view.printed, 1);
}

}  // namespace
}  // namespace hvx::desk
