// The summary report built into its page: every class in order, the settings read afresh, the
// failures, the tested computer's answers and a page that goes away during a wait.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "desk/pages/snapshot/snapshot_report.h"
#include "fakes.h"
#include "platform/xml/xml_safe_parse.h"
#include "tests/support/node_watch.h"
#include "tests/support/temp_folder.h"

namespace hvx::desk {
namespace {

using testing::FakeDescription;
using testing::FakeRemote;

const std::string D = "\u00B7";
std::string dots(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += D;
  return s;
}
const std::string kRating = D + "500" + D + "600" + D + "700" + D + "1500" + D + "1000" + D + "2000" + D + "3000" +
                            D + "4000" + D + "128" + D + "256" + D + "512" + D + "1024" + D + "30" + D + "60" + D +
                            "120" + D + "250" + D + "8" + D + "32" + D + "64" + D + "256" + D;

struct Report {
  FakeDescription description;
  FakeRemote remote;
  LinkedComponentSource source;
  std::vector<std::string> warnings;
  SnapshotSettingsText settings{dots(20), kRating, "11111111111111111111"};
  int settingsReads = 0;
  std::shared_ptr<PageDocument> page = PageDocument::loadFile(std::string(HVX_PAGES_DIR) + "/Properties/Snapshot.htm");
  SnapshotReportBuilder builder;

  explicit Report(bool withRemote = false)
      : source(&description, withRemote ? &remote : nullptr),
        builder(source, [this](const std::string& text) { warnings.push_back(text); },
                [this] {
                  ++settingsReads;
                  return settings;
                }) {
    testing::loadMachine(description);
    remote.status = 0;
  }
  void build(const SnapshotPlace& place = {}, std::function<bool()> shown = {}) {
    builder.Build(page, shown, "Snapshot", "../images/snapshot.png",
                  std::string(HVX_PAGES_DIR) + "/Properties/snapshot.xsl", place);
  }
  std::string content() { return page->getElementById("divContent").innerHTML(); }
};

TEST(SnapshotReport, EveryClassInOrderThroughTheStyleSheet) {
  Report r;
  ASSERT_TRUE(r.page);
  r.build();
  EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
  EXPECT_EQ(r.page->getElementById("tdTitleText").innerHTML(), "Snapshot Information");
  EXPECT_EQ(r.page->getElementById("tdTitleImage").innerHTML(), "<img src=\"../images/snapshot.png\">");
  ASSERT_EQ(r.description.asked.size(), 19u);
  for (int32_t id = 0; id < 19; ++id) EXPECT_EQ(r.description.asked[id], std::make_pair(id, 0));
  // A section heading per class of the made-up machine, in the report's order.
  const std::string html = r.content();
  size_t last = 0;
  for (const char* heading : {"Owner", "System", "Processor", "Memory", "Hard Disk Drives", "CD/DVD Drives",
                              "Display Adapters", "Network Adapters", "Sound Cards", "Keyboard", "Mouse",
                              "Serial Ports", "USB Controllers", "PCI", "System Devices"}) {
    const size_t at = html.find(std::string(">") + heading + "</h2>", last);
    EXPECT_NE(at, std::string::npos) << heading;
    if (at != std::string::npos) last = at;
  }
  EXPECT_NE(html.find("DW 2000 SSD"), std::string::npos);
  EXPECT_NE(html.find("1863 GB"), std::string::npos);   // the disk total of the made-up machine
  EXPECT_EQ(r.settingsReads, 1);
}

TEST(SnapshotReport, SectionFlagsLeaveSectionsOutAndAbsentClassesAreSaid) {
  Report r;
  r.settings.SnapContent = "10111111111111111111";   // no System section
  r.description.result = 1;
  r.description.xml.erase(2);                         // no floppy description at all
  r.description.xml.erase(11);
  r.build();
  const std::string html = r.content();
  EXPECT_EQ(html.find(">System</h2>"), std::string::npos);
  EXPECT_NE(html.find(">Processor</h2>"), std::string::npos);
  // A section asked for whose class did not answer is shown as such, not silently dropped.
  EXPECT_NE(html.find(">Floppy Drives</h2>"), std::string::npos);
  EXPECT_NE(html.find(">Modems</h2>"), std::string::npos);
}

TEST(SnapshotReport, TooFewSeparatorsWarnWhatIsWrongAndLeaveTheContent) {
  Report r;
  r.settings.SnapOwner = dots(13);
  const std::string before = r.content();
  r.build();
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_NE(r.warnings[0].find("SnapOwner"), std::string::npos) << r.warnings[0];
  EXPECT_NE(r.warnings[0].find("13 separators"), std::string::npos) << r.warnings[0];
  EXPECT_NE(r.warnings[0].find("14 are needed"), std::string::npos) << r.warnings[0];
  EXPECT_EQ(r.content(), before);
  EXPECT_EQ(r.page->getElementById("tdTitleText").innerHTML(), "Snapshot Information");
  EXPECT_EQ(r.description.asked.size(), 19u);   // the queries ran first

  Report rating;
  rating.settings.SnapRating = D + "1" + D;
  rating.build();
  ASSERT_EQ(rating.warnings.size(), 1u);
  EXPECT_NE(rating.warnings[0].find("SnapRating"), std::string::npos);
}

TEST(SnapshotReport, FailuresStopTheBuildWithTheirDescription) {
  Report missingLibrary;
  missingLibrary.description.throwError = true;
  missingLibrary.build();
  EXPECT_EQ(missingLibrary.warnings, (std::vector<std::string>{"File not found: HalvexDisc"}));

  Report badSize;
  badSize.description.xml[3] = "<HARDDISKS><PHYSICALDRIVE><DISKSIZE>lots</DISKSIZE></PHYSICALDRIVE></HARDDISKS>";
  badSize.build();
  EXPECT_EQ(badSize.warnings.size(), 1u);

  Report noContent;
  noContent.page = PageDocument::fromHtml("<html><body><table><tr><td id='tdTitleImage'></td>"
                                          "<td id='tdTitleText'></td></tr></table></body></html>");
  noContent.build();
  EXPECT_EQ(noContent.warnings.size(), 1u);
  Report windowWithoutContent;
  windowWithoutContent.page = noContent.page;
  SnapshotPlace window;
  window.contentRequired = false;
  windowWithoutContent.build(window);
  EXPECT_TRUE(windowWithoutContent.warnings.empty());

  Report noTitle;
  noTitle.page = PageDocument::fromHtml("<html><body><div id='divContent'>x</div></body></html>");
  noTitle.build();
  EXPECT_TRUE(noTitle.warnings.empty());
  EXPECT_TRUE(noTitle.description.asked.empty());
}

TEST(SnapshotReport, ComponentRootsParseEvenWhenTheyCameWithDeclarations) {
  Report r;
  // A description that arrives as a whole document, declaration and all, from the peer.
  r.remote.status = 3;
  r.remote.answer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROCESSORS><PROCESSOR><ID>1</ID>"
                    "<NAME>Peer &amp; CPU</NAME></PROCESSOR><PROCESSORSNO>1</PROCESSORSNO></PROCESSORS>";
  LinkedComponentSource source(&r.description, &r.remote);
  auto doc = source.describe(0);
  ASSERT_TRUE(doc);
  auto header = snapshotHeaderDocument(std::vector<std::string>(13), std::vector<std::string>(20, "0"), "", 0);
  appendClassDescription(header.get(), doc.get());
  appendClassDescription(header.get(), doc.get());
  const std::string text = reportText(header.get());
  EXPECT_EQ(text.find("<?xml"), std::string::npos);
  EXPECT_TRUE(xml::parseText(text)) << text;
  EXPECT_NE(text.find("<NAME>Peer &amp; CPU</NAME>"), std::string::npos);
}

TEST(SnapshotReport, ALinkThatDropsSendsTheRestToThisComputer) {
  Report r(true);
  // Status is read once per component to choose and once more inside the remote query.
  for (int id = 0; id <= 5; ++id) {
    r.remote.statuses.push_back(3);
    r.remote.statuses.push_back(3);
  }
  r.remote.status = 0;
  r.remote.answer = "<PROCESSORS><PROCESSOR><ID>1</ID><TYPE>Remote CPU</TYPE></PROCESSOR></PROCESSORS>";
  r.build();
  EXPECT_EQ(r.remote.requests.size(), 6u);
  ASSERT_EQ(r.description.asked.size(), 13u);
  EXPECT_EQ(r.description.asked.front().first, 6);
  EXPECT_NE(r.content().find("Remote CPU"), std::string::npos);
}

TEST(SnapshotReport, ASilentPeerCostsTwoTimeOutsAndShowsProgress) {
  Report r(true);
  r.remote.status = 3;
  r.remote.answer = std::nullopt;   // every wait ends without an answer
  std::vector<std::string> progress;
  r.remote.duringWait = [&] { progress.push_back(r.content()); };
  r.build();
  EXPECT_EQ(r.remote.requests, (std::vector<std::string>{"component 0", "component 1"}));
  EXPECT_TRUE(r.description.asked.empty());
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_NE(progress[1].find("component 2 of 19"), std::string::npos) << progress[1];
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_EQ(r.content().find("loading"), std::string::npos);   // the report replaced the progress
}

TEST(SnapshotReport, NothingIsWrittenIntoAPageLeftDuringAWait) {
  Report r(true);
  r.remote.status = 3;
  r.remote.answer = "<PROCESSORS/>";
  bool shown = true;
  r.remote.duringWait = [&] { shown = false; };   // the user opens another page meanwhile
  r.settings.SnapOwner = "broken";                  // would warn if the build went on
  r.build({}, [&] { return shown; });
  EXPECT_EQ(r.remote.requests.size(), 1u);
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_NE(r.content().find("component 1 of 19"), std::string::npos);   // left as it was when the page went away
}

// In the snapshot window a failed build says why where the placeholder stood, which would
// otherwise read as a build still going on; the main window's page keeps what it held.
TEST(SnapshotReport, AFailedBuildInTheWindowReplacesThePlaceholderWithTheReason) {
  SnapshotPlace window;
  window.contentRequired = false;
  Report missingLibrary;
  missingLibrary.description.throwError = true;
  missingLibrary.build(window);
  EXPECT_EQ(missingLibrary.warnings, (std::vector<std::string>{"File not found: HalvexDisc"}));
  EXPECT_EQ(missingLibrary.page->getElementById("divContent").innerText(),
            "The report could not be built: File not found: HalvexDisc");

  Report separators;
  separators.settings.SnapOwner = dots(13);
  separators.build(window);
  ASSERT_EQ(separators.warnings.size(), 1u);
  EXPECT_EQ(separators.page->getElementById("divContent").innerText(),
            "The report could not be built: " + separators.warnings[0]);

  Report mainWindow;
  mainWindow.description.throwError = true;
  const std::string before = mainWindow.content();
  mainWindow.build();
  EXPECT_EQ(mainWindow.content(), before);
}

// How many hard-disk trees a dump holds.
size_t hardDiskTrees(const std::string& dump) {
  size_t trees = 0;
  for (size_t at = dump.find("<HARDDISKS>"); at != std::string::npos; at = dump.find("<HARDDISKS>", at + 1)) ++trees;
  return trees;
}

TEST(SnapshotReport, TheWindowAppendsTheHardDiskTreeToItsDumpAtEveryBuild) {
  testsupport::TempFolder folder;
  const std::string dump = folder.path() + "/XML_HDD.xml";
  SnapshotPlace window;
  window.contentRequired = false;
  window.hardDiskDumpPath = dump;
  Report r;
  r.build(window);
  r.build(window);
  const std::string content = testsupport::ReadFile(dump);
  EXPECT_EQ(hardDiskTrees(content), 2u);
  EXPECT_EQ(content.substr(content.size() - 2), "\r\n");

  // A dump that cannot be written is told, and the report is shown all the same.
  Report unwritable;
  window.hardDiskDumpPath = folder.path() + "/no such folder/XML_HDD.xml";
  unwritable.build(window);
  ASSERT_EQ(unwritable.warnings.size(), 1u);
  EXPECT_NE(unwritable.warnings[0].find("no such folder"), std::string::npos);
  EXPECT_NE(unwritable.content().find("DW 2000 SSD"), std::string::npos);
}

// Whether the page shows the report (not the placeholder the page comes with).
bool showsReport(Report& r) {
  return r.content().find("DW 2000 SSD") != std::string::npos && r.content().find("loading") == std::string::npos;
}

// The dump is the program's own file: a link under its name, wherever it leads, is replaced by
// the dump and never followed (the user's file stays as it was, nothing is made where a link
// that leads nowhere points, a FIFO it names is never opened). Anything else there that is no
// regular file the program can read is left as it is, never opened. Either way the report is
// shown, and the user is told once; the next build finds the dump set right and says nothing.
TEST(SnapshotReport, ALinkUnderTheDumpsNameIsReplacedAndNothingElseIsOpenedOrHeldUp) {
  namespace fs = std::filesystem;
  testsupport::TempFolder folder;
  const std::string dump = folder.path() + "/XML_HDD.xml";
  const std::string pipe = folder.path() + "/pipe";
  if (auto why = testsupport::makeWatchableNode(pipe, S_IFIFO | 0600)) GTEST_SKIP() << *why;
  testsupport::NodeWatch watch(pipe);
  ASSERT_TRUE(watch.watching());
  testsupport::WriteFile(folder.path() + "/mine/disks.xml", "kept\r\n");
  SnapshotPlace window;
  window.contentRequired = false;
  window.hardDiskDumpPath = dump;
  const std::string replaced = dump + " was a link.";
  const struct {
    const char* what;
    std::function<void()> make;
    std::string notice;          // what the one notice says
    bool dumpWritten;            // the dump is a regular file with this build's tree
  } cases[] = {
      {"link to a file of the user's", [&] { fs::create_symlink("mine/disks.xml", dump); }, replaced, true},
      {"link that leads nowhere", [&] { fs::create_symlink("gone/disks.xml", dump); }, replaced, true},
      {"link to a FIFO", [&] { fs::create_symlink("pipe", dump); }, replaced, true},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(dump.c_str(), 0600), 0); },
       "The hard-disk description was not added to " + dump + ": it is not a regular file.", false},
      {"folder", [&] { fs::create_directory(dump); },
       "The hard-disk description was not added to " + dump + ": it is not a regular file.", false},
      {"file this user may not read",
       [&] {
         testsupport::WriteFile(dump, "<HARDDISKS></HARDDISKS>\r\n");
         ASSERT_EQ(::chmod(dump.c_str(), 0), 0);
       },
       "The hard-disk description was not added to " + dump + ": it cannot be opened (Permission denied).", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "file this user may not read" && ::geteuid() == 0) continue;   // root reads it
    c.make();
    const fs::file_type before = fs::symlink_status(dump).type();
    Report r;
    r.build(window);
    EXPECT_TRUE(showsReport(r)) << r.content().substr(0, 300);
    EXPECT_EQ(testsupport::ReadFile(folder.path() + "/mine/disks.xml"), "kept\r\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder.path() + "/gone")));
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].rfind(c.notice, 0), 0u) << r.warnings[0];
    if (c.dumpWritten) {
      // Read only once it is a regular file: a link left to the FIFO would hold the read.
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dump))) << "the link was replaced by the dump";
      EXPECT_EQ(hardDiskTrees(testsupport::ReadFile(dump)), 1u);
      // Set right now: the next build adds its tree and says nothing.
      Report next;
      next.build(window);
      EXPECT_TRUE(next.warnings.empty()) << next.warnings.front();
      EXPECT_EQ(hardDiskTrees(testsupport::ReadFile(dump)), 2u);
    } else {
      EXPECT_EQ(fs::symlink_status(dump).type(), before) << "left as it is";
    }
    ::chmod(dump.c_str(), 0600);
    fs::remove(dump);
  }
  EXPECT_EQ(watch.events() & IN_OPEN, 0u) << "the FIFO was opened";
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"mine", "pipe"}));
}

}  // namespace
}  // namespace hvx::desk
