// The test pages' starters against a recording engine, on the program's own page files: for
// each page the ticked boxes give exactly these builder calls with these parameters, every box's
// tick is written to "LastRunTests", and the refusals come with their texts before anything is
// queued.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "desk/testrun/launch/page_starters.h"
#include "starter_support.h"

namespace hvx::desk {
namespace {

using testing::Pane;
using testing::RecordingBuilder;
using testing::RecordingSettings;

// Box ids of the processor page in page order, which is also the order of its "LastRunTests"
// writes; in the expectations the first argument of each call is the box's position here, e.g.
// chk64BitsRegisters is position 10 and gives AddCPUTest(10, ...).
const std::vector<std::string> kCpuIds = {
    "chk16BitsRegisters", "chk32BitsRegisters", "chk16BitsMathOp", "chk32BitsMathOp",
    "chkStringsOp",       "chk16BitsLogicalOp", "chk32BitsLogicalOp", "chkFPOperations",
    "chkMMXRegisters",    "chkMMXOperations",   "chk64BitsRegisters", "chkSSSE3Operations"};
const std::vector<std::string> kMemoryIds = {"chkMainDataPatterns", "chkWalkingOnes", "chkWalkingZeros",
                                             "chkMovingInversion",  "chkFlood0",      "chkFlood1",
                                             "chkCheckboard",       "chkInverseCheckboard"};
const std::vector<std::string> kDriveIds = {"chkSequentialReadWrite", "chkRandomReadWrite", "chkLinearSeek",
                                            "chkRandomSeek",          "chkFunnelSeek",      "chkQuickTest"};
// The CD page has only the four seek and quick boxes, so its positions differ from the drive list:
// chkQuickTest is position 3 here and the expected call is AddCDTest(3, 32, ...).
const std::vector<std::string> kCdIds = {"chkLinearSeek", "chkRandomSeek", "chkFunnelSeek", "chkQuickTest"};
const std::vector<std::string> kVideoIds = {"chkAVI", "chkMPEG1", "chkMPEG2", "chkVideoMemory"};
const std::vector<std::string> kMonitorIds = {"chkRed", "chkGreen", "chkBlue"};
const std::vector<std::string> kNetIds = {"chkPing", "chkRead", "chkWrite"};
const std::vector<std::string> kSoundIds = {"chkMIDILeft", "chkMIDIRight", "chkMIDIBoth", "chkWAVLeft",
                                            "chkWAVRight", "chkWAVBoth",   "chkSpeakers"};
const std::vector<std::string> kMouseIds = {"chkMouseMovement", "chkMouseClicks", "chkMouseDragDrop"};

// The "LastRunTests" writes of a page: every box in order, "True" for the ticked ones.
std::vector<std::string> ticks(const std::string& prefix, const std::vector<std::string>& ids,
                               const std::set<std::string>& ticked) {
  std::vector<std::string> writes;
  for (const std::string& id : ids)
    writes.push_back("LastRunTests/" + prefix + id + "=" + (ticked.count(id) ? "True" : "False"));
  return writes;
}

// The left list is taken by value, so it is copied and the right list is appended to it; the
// processor cases use this to put the three core writes before the box writes.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The serial page file carries its own port list; the tests replace its entries.
void addPortList(Pane& pane, const std::string& options) {
  // Replaces the whole option list, so an empty string leaves the page with no ports at all, which
  // the refusal cases rely on.
  pane.element("cmbCOMPort").setInnerHTML(options);
}

// One starter call on the page shown, with a recording engine and settings store.
struct StarterRun {
  RecordingBuilder engine;
  RecordingSettings settings;
  GlobalSettingsRecord globals;
  // Counts showTestWindow calls: a started run expects exactly one, a refused or unknown page
  // none.
  int windowShows = 0;
  // Counts openNetcardOptions calls; onOptions lets a test act while the dialog is counted as
  // open, for example by filling in a path.
  int optionsShown = 0;
  std::function<void()> onOptions;
  // Filled by StartPageTests only when it refuses; the tests expect it to stay empty on success
  // and for pages with no starter.
  std::string error;
  bool started = false;

  // Builds a fresh context on every call, pointing at this run's members and the pane's document,
  // so the pane and the run must outlive the call. A null remote makes the run local.
  void start(Pane& pane, int32_t pageId, IRemoteStarterLink* remote = nullptr) {
    StarterContext context;
    context.page = pane.host.document().get();
    context.lngCores = pane.host.lngCores();
    context.settings = &settings;
    context.engine = &engine;
    context.remote = remote;
    context.globals = &globals;
    // Captures this, so the run must not be moved or copied while the starter can still call back.
    context.openNetcardOptions = [this] {
      ++optionsShown;
      if (onOptions) onOptions();
    };
    context.showTestWindow = [this] { ++windowShows; };
    started = StartPageTests(pageId, context, error);
  }
};

// The colour list the video memory test is expected to receive, in the form the recording prints
// it; it is spliced unchanged into the expected call text.
const char* const kColours =
    "[16777215 12632256 8421504 8454016 8421376 16384 8454143 16744448 8404992 4194304 255 4210816 33023 "
    "12615935 8388863 0 0]";

// arrange runs after the page is opened and before the starter; calls and writes are compared in
// order, so their order is part of each case.
struct TableCase {
  const char* what;
  int32_t pageId;
  std::function<void(Pane&)> arrange;
  std::vector<std::string> calls;
  std::vector<std::string> writes;
};

TEST(StarterTables, TickedBoxesQueueTheirTestsAndEveryTickIsStored) {
  // In the processor cases the three bare "chkCore" writes come first, one per core box in order.
  // The bracketed list has four slots: cores 1 and 3 give [1 0 1 0], core 2 alone gives [0 1 0 0].
  // The keyboard page queues its one test and stores nothing. A serial value of "2.5" rounds to
  // port 2.
  const std::vector<TableCase> cases = {
      {"processor: cores 1 and 3 of three", 201,
       [](Pane& p) { p.tick({"chk16BitsRegisters", "chk64BitsRegisters", "chkCore1", "chkCore3"}); },
       {"AddCPUTest(0, 1, 100000, 3, [1 0 1 0])", "AddCPUTest(10, 1048576, 100000, 3, [1 0 1 0])"},
       std::vector<std::string>{"LastRunTests/chkCore=True", "LastRunTests/chkCore=False", "LastRunTests/chkCore=True"} +
           ticks("", kCpuIds, {"chk16BitsRegisters", "chk64BitsRegisters"})},
      {"processor: SSSE3 on core 2", 201, [](Pane& p) { p.tick({"chkSSSE3Operations", "chkCore2"}); },
       {"AddCPUTest(11, 4194304, 100000, 3, [0 1 0 0])"},
       std::vector<std::string>{"LastRunTests/chkCore=False", "LastRunTests/chkCore=True", "LastRunTests/chkCore=False"} +
           ticks("", kCpuIds, {"chkSSSE3Operations"})},
      {"memory", 202, [](Pane& p) { p.tick({"chkWalkingOnes", "chkInverseCheckboard"}); },
       {"AddMemoryTest(1, 2, 95)", "AddMemoryTest(7, 128, 95)"},
       ticks("", kMemoryIds, {"chkWalkingOnes", "chkInverseCheckboard"})},
      {"hard disk on D:", 203,
       [](Pane& p) {
         p.tick({"chkSequentialReadWrite", "chkQuickTest"});
         p.element("cmbDrive").setSelectedIndex(1);
       },
       {"AddHDDTest(0, 1, 3, 50, 10, 64, 50)", "AddHDDTest(5, 32, 3, 50, 10, 64, 50)"},
       ticks("HDD", kDriveIds, {"chkSequentialReadWrite", "chkQuickTest"})},
      {"CD/DVD on E:", 204, [](Pane& p) { p.tick({"chkLinearSeek", "chkQuickTest"}); },
       {"AddCDTest(0, 4, 4, 50, 10, 64, 100)", "AddCDTest(3, 32, 4, 50, 10, 64, 100)"},
       ticks("CD", kCdIds, {"chkLinearSeek", "chkQuickTest"})},
      {"floppy on A:", 205, [](Pane& p) { p.tick({"chkRandomReadWrite"}); },
       {"AddFDDTest(1, 2, 0, 50, 10, 1, 100)"}, ticks("FDD", kDriveIds, {"chkRandomReadWrite"})},
      {"video: all four", 206, [](Pane& p) { p.tick({"chkAVI", "chkMPEG1", "chkMPEG2", "chkVideoMemory"}); },
       {"AddVideoFileTest(1)", "AddVideoFileTest(2)", "AddVideoFileTest(3)",
        std::string("AddVideoMemoryTest(3, 4, 16, ") + kColours + ", 1500)"},
       ticks("", kVideoIds, {"chkAVI", "chkMPEG1", "chkMPEG2", "chkVideoMemory"})},
      {"monitor", 207, [](Pane& p) { p.tick({"chkBlue"}); }, {"AddMonitorTest(2, 4, 1500)"},
       ticks("", kMonitorIds, {"chkBlue"})},
      {"network: the second adapter (index 2, after the loopback)", 208,
       [](Pane& p) {
         p.tick({"chkPing", "chkRead", "chkWrite"});
         p.element("cmbNetcard").setSelectedIndex(1);
       },
       {"AddNETCARDSTest(1, 4, 2, /srv/in.bin, /tmp/out.bin, /srv/w.in, /tmp/w.out)",
        "AddNETCARDSTest(2, 4, 2, /srv/in.bin, /tmp/out.bin, /srv/w.in, /tmp/w.out)",
        "AddNETCARDSTest(3, 4, 2, /srv/in.bin, /tmp/out.bin, /srv/w.in, /tmp/w.out)"},
       ticks("", kNetIds, {"chkPing", "chkRead", "chkWrite"})},
      {"sound: the speaker alone", 210, [](Pane& p) { p.tick({"chkSpeakers"}); }, {"AddSoundTest(64, 50)"},
       ticks("", kSoundIds, {"chkSpeakers"})},
      {"sound: a file test and the speaker", 210, [](Pane& p) { p.tick({"chkWAVLeft", "chkSpeakers"}); },
       {"AddSoundTest(8, 1)", "AddSoundTest(64, 50)"}, ticks("", kSoundIds, {"chkWAVLeft", "chkSpeakers"})},
      {"keyboard: one test, nothing stored", 211, [](Pane&) {}, {"AddKeyboardTest()"}, {}},
      {"mouse", 212, [](Pane& p) { p.tick({"chkMouseMovement", "chkMouseDragDrop"}); },
       {"AddMouseTest(1)", "AddMouseTest(4)"}, ticks("", kMouseIds, {"chkMouseMovement", "chkMouseDragDrop"})},
      {"serial on COM3", 213,
       [](Pane& p) {
         addPortList(p, "<option value=\"1\">COM1</option><option value=\"3\" selected>COM3</option>");
         p.tick({"chkSendReceiveData"});
       },
       {"AddSerialTest(1, 3)"}, {"LastRunTests/chkSendReceiveData=True"}},
      {"serial: a port value with a half rounds to even", 213,
       [](Pane& p) {
         addPortList(p, "<option value=\"2.5\">COM2</option>");
         p.tick({"chkSendReceiveData"});
       },
       {"AddSerialTest(1, 2)"}, {"LastRunTests/chkSendReceiveData=True"}},
      {"USB", 215, [](Pane& p) { p.tick({"chkSendReceiveData"}); }, {"AddUSBTest(1)"},
       {"LastRunTests/USBchkSendReceiveData=True"}},
  };
  // Each case gets its own pane and run, so no ticks, writes or counts carry over from one case to
  // the next.
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.what);
    Pane pane;
    // The page has to be open before arrange, because arrange changes the elements the page file
    // created.
    pane.open(c.pageId);
    c.arrange(pane);
    StarterRun run;
    // The network paths are set for every case but only page 208 reads them; none is blank, so no
    // case should open the Options dialog.
    run.globals.NetcardReadIn = "/srv/in.bin";
    run.globals.NetcardReadOut = "/tmp/out.bin";
    run.globals.NetcardWriteIn = "/srv/w.in";
    run.globals.NetcardWriteOut = "/tmp/w.out";
    run.start(pane, c.pageId);
    EXPECT_TRUE(run.started) << run.error;
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.engine.calls, c.calls);
    EXPECT_EQ(run.settings.writes, c.writes);
    EXPECT_EQ(run.windowShows, 1);
    EXPECT_EQ(run.optionsShown, 0);
  }
}

// arrange also receives the run, so a case can make the recording engine fail before the start.
struct Refusal {
  const char* what;
  int32_t pageId;
  std::function<void(Pane&, StarterRun&)> arrange;
  std::string text;
  std::vector<std::string> writes;   // what is stored all the same
};

TEST(StarterTables, RefusalsComeWithTheirTextsBeforeAnythingIsQueued) {
  // The expected text when the starter looks up an element the page lacks, whether it is a box or
  // the port list.
  const std::string kNotSet = "Object variable or With block variable not set";
  // The expected writes show the order of the checks. An empty drive list is refused even with
  // nothing ticked. A missing chkFlood1 stores nothing, although chkFlood0 comes before it. With
  // no core ticked, only the three core ticks are stored. An engine failure at chkFlood0 keeps the
  // writes up to and including its own tick.
  const std::vector<Refusal> cases = {
      {"hard disk list empty", 203,
       [](Pane& p, StarterRun&) { p.element("cmbDrive").clearOptions(); p.tick({"chkQuickTest"}); }, "No HDD selected.", {}},
      {"hard disk list empty, nothing ticked: the list is checked first", 203,
       [](Pane& p, StarterRun&) { p.element("cmbDrive").clearOptions(); }, "No HDD selected.", {}},
      {"CD list empty", 204, [](Pane& p, StarterRun&) { p.element("cmbDrive").clearOptions(); p.tick({"chkQuickTest"}); },
       "No CD selected.", {}},
      {"floppy list empty", 205,
       [](Pane& p, StarterRun&) { p.element("cmbDrive").clearOptions(); p.tick({"chkQuickTest"}); }, "No FDD selected.", {}},
      {"network list empty", 208,
       [](Pane& p, StarterRun&) { p.element("cmbNetcard").clearOptions(); p.tick({"chkPing"}); }, "No net card selected.", {}},
      {"memory: nothing ticked", 202, [](Pane&, StarterRun&) {}, "You have to select at least one test", {}},
      {"processor: no test ticked, a core ticked", 201, [](Pane& p, StarterRun&) { p.tick({"chkCore1"}); },
       "You have to select at least one test", {}},
      {"processor: no core ticked stores the cores only", 201, [](Pane& p, StarterRun&) { p.tick({"chkStringsOp"}); },
       "You have to select at least one core",
       {"LastRunTests/chkCore=False", "LastRunTests/chkCore=False", "LastRunTests/chkCore=False"}},
      {"serial: nothing ticked", 213, [](Pane& p, StarterRun&) { addPortList(p, ""); }, "You have to select at least one test",
       {}},
      {"serial: no port in the list", 213,
       [](Pane& p, StarterRun&) {
         addPortList(p, "");
         p.tick({"chkSendReceiveData"});
       },
       "No COM port selected.", {}},
      {"serial: a port value that is no number", 213,
       [](Pane& p, StarterRun&) {
         addPortList(p, "<option value=\"COM3\">COM3</option>");
         p.tick({"chkSendReceiveData"});
       },
       "Invalid COM port number \"COM3\" in the page's list.", {}},
      {"serial: port 0", 213,
       [](Pane& p, StarterRun&) {
         addPortList(p, "<option value=\"0\">COM0</option>");
         p.tick({"chkSendReceiveData"});
       },
       "Invalid COM port number \"0\" in the page's list.", {}},
      {"serial: a page without its port list", 213,
       [](Pane& p, StarterRun&) {
         p.element("cmbCOMPort").remove();
         p.tick({"chkSendReceiveData"});
       },
       kNotSet, {}},
      {"hard disk: a drive value that is no number", 203,
       [](Pane& p, StarterRun&) {
         p.element("cmbDrive").clearOptions();
         p.element("cmbDrive").addOption("C:\\", "C");
         p.tick({"chkQuickTest"});
       },
       "Invalid drive index \"C\" in the page's list.", {}},
      {"network: a negative adapter index", 208,
       [](Pane& p, StarterRun&) {
         p.element("cmbNetcard").clearOptions();
         p.element("cmbNetcard").addOption("eth0", "-1");
         p.tick({"chkPing"});
       },
       "Invalid net card index \"-1\" in the page's list.", {}},
      {"a page without one of its boxes", 202,
       [](Pane& p, StarterRun&) {
         p.tick({"chkFlood0"});
         p.element("chkFlood1").remove();
       },
       kNotSet, {}},
      {"the engine refuses a test: its error text, ticks already stored", 202,
       [](Pane& p, StarterRun& r) {
         p.tick({"chkFlood0"});
         // Makes the recording engine fail; the expected error is that failure's text. The
         // engine's call list still stays empty.
         r.engine.failWith = kErrSubscript;
       },
       "Subscript out of range",
       {"LastRunTests/chkMainDataPatterns=False", "LastRunTests/chkWalkingOnes=False",
        "LastRunTests/chkWalkingZeros=False", "LastRunTests/chkMovingInversion=False",
        "LastRunTests/chkFlood0=True"}},
  };
  // Here the run is created before arrange, because arrange may change its engine.
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    Pane pane;
    pane.open(c.pageId);
    StarterRun run;
    c.arrange(pane, run);
    run.start(pane, c.pageId);
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.error, c.text);
    // Holds for every refusal, including the engine failure, so the starter never leaves tests
    // partly queued.
    EXPECT_TRUE(run.engine.calls.empty());
    EXPECT_EQ(run.settings.writes, c.writes);
    EXPECT_EQ(run.windowShows, 0);
  }
}

TEST(StarterTables, PagesWithoutAStarterRunNothing) {
  // Ids that have no starter, zero among them. Starting one is neither a success nor an error: it
  // returns false with an empty error text and stores nothing.
  for (int32_t pageId : {209, 214, 216, 101, 0}) {
    SCOPED_TRACE(pageId);
    EXPECT_FALSE(HasPageStarter(pageId));
    Pane pane;
    pane.open(pageId);
    StarterRun run;
    run.start(pane, pageId);
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.windowShows, 0);
    EXPECT_TRUE(run.settings.writes.empty());
  }
  // Shows that a page's starter can also be looked up by name.
  EXPECT_EQ(PageStarterName(208), "StartNetCardTests");
}

TEST(StarterTables, PageNumbersAreReadStrictly) {
  struct Case {
    const char* text;
    std::optional<int32_t> number;
  };
  // Surrounding blanks, a sign and leading zeros are accepted. A half rounds to the even
  // neighbour: "2.5" gives 2 and "3.5" gives 4. Empty or blank text, letters, a hex prefix, an
  // exponent, a lone dot and a value too large for int32 all give no number.
  for (const Case& c : {Case{"3", 3}, Case{" 7 ", 7}, Case{"+4", 4}, Case{"-1", -1}, Case{"2.5", 2}, Case{"3.5", 4},
                        Case{"0012", 12}, Case{"", std::nullopt}, Case{"  ", std::nullopt}, Case{"COM3", std::nullopt},
                        Case{"3a", std::nullopt}, Case{"&H10", std::nullopt}, Case{"1e3", std::nullopt},
                        Case{".", std::nullopt}, Case{"99999999999", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParsePageNumber(c.text), c.number);
  }
}

// The network boxes' handlers run while the starter binds them, so the Options dialog can
// supply a missing path before the tests are queued with it.
TEST(NetworkBoxes, TheOptionsDialogComesUpBeforeTheTestsAreQueued) {
  Pane pane;
  pane.open(208);
  pane.tick({"chkRead"});
  StarterRun run;
  run.globals.NetcardReadIn = "/srv/in.bin";
  run.globals.NetcardReadOut = "   ";   // blank: the dialog opens
  // The checks inside the dialog show that it comes up before anything is queued or stored. The
  // path it supplies is the one that ends up in the queued call.
  run.onOptions = [&] {
    EXPECT_TRUE(run.engine.calls.empty());
    EXPECT_TRUE(run.settings.writes.empty());
    run.globals.NetcardReadOut = "/tmp/chosen.bin";
  };
  run.start(pane, 208);
  EXPECT_TRUE(run.started) << run.error;
  EXPECT_EQ(run.optionsShown, 1);   // the write box is not ticked: no second dialog
  // The write paths were never set, so their two fields appear empty in the recorded call.
  EXPECT_EQ(run.engine.calls, std::vector<std::string>{"AddNETCARDSTest(2, 4, 0, /srv/in.bin, /tmp/chosen.bin, , )"});
}

TEST(NetworkBoxes, HandlersOpenTheOptionsOnlyForATickedBoxWithABlankPath) {
  struct Case {
    const char* what;
    bool ticked;
    std::string in, out;
    bool opens;
  };
  for (const Case& c : {Case{"both paths", true, "/a", "/b", false}, Case{"blank source", true, "  ", "/b", true},
                        Case{"empty destination", true, "/a", "", true}, Case{"unticked", false, "", "", false}}) {
    SCOPED_TRACE(c.what);
    Pane pane;
    pane.open(208);
    // Both boxes are either ticked or both unticked, so one expectation covers both handlers.
    pane.element("chkRead").setChecked(c.ticked);
    pane.element("chkWrite").setChecked(c.ticked);
    GlobalSettingsRecord read, write;
    // Both records get the same texts, but the read record gets them in its read fields and the
    // write record in its write fields.
    read.NetcardReadIn = write.NetcardWriteIn = c.in;
    read.NetcardReadOut = write.NetcardWriteOut = c.out;
    int opened = 0;
    NetcardReadBoxClicked(pane.element("chkRead"), read, [&] { ++opened; });
    NetcardWriteBoxClicked(pane.element("chkWrite"), write, [&] { ++opened; });
    EXPECT_EQ(opened, c.opens ? 2 : 0);
    // The write box reads the write paths only, the read box the read paths only.
    opened = 0;
    // The write record's read fields were never set, so the read handler opens the dialog whenever
    // its box is ticked, whatever c.in and c.out hold.
    NetcardReadBoxClicked(pane.element("chkRead"), write, [&] { ++opened; });
    EXPECT_EQ(opened, c.ticked ? 1 : 0);
  }
}

// ---- Remote mode: the tests go into a request for the tested computer ----

struct Events {
  // One ordered log shared by the fake link, its requests and the window callback, so the test can
  // check the order of send, wait and window.
  std::vector<std::string> list;
};

class RecordingRequest : public testing::RecordingBuilderOf<IRemoteTestRequest> {
 public:
  RecordingRequest(Events& events, bool sends) : events_(events), sends_(sends) {}
  // Logs how many tests were recorded at the moment of sending, then reports the configured send
  // result.
  bool BuildAndSend() override {
    events_.list.push_back("send " + std::to_string(calls.size()) + " tests");
    return sends_;
  }

 private:
  Events& events_;
  bool sends_;
};

class FakeLink : public IRemoteStarterLink {
 public:
  explicit FakeLink(Events& events) : events_(events) {}
  bool connected() const override { return up; }
  // Ownership of the request passes to the starter; the raw pointer kept here lets the window
  // callback read the recorded calls.
  std::unique_ptr<IRemoteTestRequest> newTestRequest() override {
    auto request = std::make_unique<RecordingRequest>(events_, sends);
    requests.push_back(request.get());
    return request;
  }
  // Always reports an answer; the cases only check whether the starter waits after a send.
  bool waitForTestRequestAnswer() override {
    events_.list.push_back("wait");
    return true;
  }
  // Read through connected(); false makes the starter ignore the link and queue the tests locally.
  bool up = true;
  bool sends = true;
  std::vector<RecordingRequest*> requests;   // valid while the starter runs

 private:
  Events& events_;
};

TEST(RemoteStarters, WithTheLinkUpTheTestsGoIntoTheRequestWhichIsSentBeforeTheWindowShows) {
  struct Case {
    const char* what;
    int32_t pageId;
    bool sends;
    std::vector<std::string> requestCalls;
    std::vector<std::string> events;
  };
  for (const Case& c : {Case{"memory, sent", 202, true, {"AddMemoryTest(0, 1, 95)", "AddMemoryTest(4, 16, 95)"},
                             {"send 2 tests", "wait", "window"}},
                        Case{"memory, not sent: no wait, the window all the same", 202, false,
                             {"AddMemoryTest(0, 1, 95)", "AddMemoryTest(4, 16, 95)"}, {"send 2 tests", "window"}},
                        Case{"keyboard", 211, true, {"AddKeyboardTest()"}, {"send 1 tests", "wait", "window"}}}) {
    SCOPED_TRACE(c.what);
    Pane pane;
    pane.open(c.pageId);
    // Only the memory page needs ticks; the keyboard page queues its one test without any box.
    if (c.pageId == 202) pane.tick({"chkMainDataPatterns", "chkFlood0"});
    Events events;
    FakeLink link(events);
    link.sends = c.sends;
    std::vector<std::string> requestCalls;
    StarterRun run;
    // Built by hand instead of through run.start, so the window callback can record the event and
    // read the request while it still exists.
    StarterContext context;
    context.page = pane.host.document().get();
    context.settings = &run.settings;
    context.engine = &run.engine;
    context.remote = &link;
    context.showTestWindow = [&] {
      events.list.push_back("window");
      // A failed ASSERT here leaves only the lambda, not the test, and requestCalls then stays
      // empty.
      ASSERT_EQ(link.requests.size(), 1u);
      requestCalls = link.requests[0]->calls;
    };
    std::string error;
    EXPECT_TRUE(StartPageTests(c.pageId, context, error)) << error;
    EXPECT_TRUE(run.engine.calls.empty());   // nothing in the local engine
    EXPECT_EQ(requestCalls, c.requestCalls);
    EXPECT_EQ(events.list, c.events);
    // chkMainDataPatterns and chkFlood0 give AddMemoryTest(0, 1, 95) and (4, 16, 95). All eight
    // memory ticks are stored even when the run goes to the tested computer.
    if (c.pageId == 202) EXPECT_EQ(run.settings.writes.size(), 8u);
  }
}

TEST(RemoteStarters, WithTheLinkDownTheRunIsLocal) {
  Pane pane;
  pane.open(202);
  pane.tick({"chkFlood1"});
  Events events;
  FakeLink link(events);
  link.up = false;
  StarterRun run;
  run.start(pane, 202, &link);
  EXPECT_TRUE(run.started);
  EXPECT_TRUE(link.requests.empty());
  // With the link down, no request is made and nothing is logged. chkFlood1, position 5, is queued
  // locally as AddMemoryTest(5, 32, 95).
  EXPECT_EQ(run.engine.calls, std::vector<std::string>{"AddMemoryTest(5, 32, 95)"});
  EXPECT_TRUE(events.list.empty());
}

}  // namespace
}  // namespace hvx::desk
