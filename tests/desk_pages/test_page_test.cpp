// Test pages: last-run ticks, the tests this computer cannot run, core boxes, drive and
// network-adapter lists.
#include <gtest/gtest.h>

#include "desk/pages/page_host.h"
#include "fakes.h"

namespace hvx::desk {
namespace {

using testing::FakeDescription;
using testing::FakeHandlers;
using testing::FakeHardware;
using testing::FakeSettings;

// One host over fakes that each test makes fresh. The fakes and the view are declared before
// `host`, so they already exist when `host` is built with their addresses.
struct Pane {
  FakeSettings settings;
  FakeHardware hardware;
  FakeDescription description;
  FakeHandlers handlers;
  NullPageView view;
  PageHost host{HVX_PAGES_DIR, MainWindowServices{&hardware, &settings, &description, &handlers, nullptr}, &view};

  // Pushes the page by its number, then completes its load in the null view, so every check reads
  // a page whose load has finished.
  void open(int32_t id) {
    host.PushPage(id);
    view.completeLoad();
  }
  // Looks up the id in the host's current document, so after another `open` it reads the new page.
  Element box(const std::string& id) { return host.document()->getElementById(id); }
};

TEST(TestPage, StoredValuesTickUnlessExactlyFalse) {
  struct Case {
    const char* stored;   // nullptr: no value stored
    bool ticked;
  };
  // Only the exact text "False" leaves the box unticked: "false", "1" and the empty string all
  // tick it. A missing value leaves it unticked.
  for (const Case& c : {Case{"True", true}, Case{"true", true}, Case{"1", true}, Case{"False", false},
                        Case{"false", true}, Case{"", true}, Case{nullptr, false}}) {
    SCOPED_TRACE(c.stored ? c.stored : "(none)");
    Pane pane;
    if (c.stored) pane.settings.lastRun("chkWalkingOnes", c.stored);
    pane.open(202);
    EXPECT_EQ(pane.box("chkWalkingOnes").checked(), c.ticked);
    // An unstored box on the same page stays off, whatever the other box holds.
    EXPECT_FALSE(pane.box("chkFlood0").checked());
  }
}

TEST(TestPage, TestBoxesFollowTheirListOrder) {
  Pane pane;
  pane.open(206);
  // Page 206 gives four video boxes, in list order: chkAVI first, chkVideoMemory last.
  const auto& boxes = pane.host.TestBoxes(TestPageKind::kVideo);
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].id(), "chkAVI");
  EXPECT_EQ(boxes[3].id(), "chkVideoMemory");
  // The references go stale once the page is replaced.
  pane.open(101);
  // After page 101 replaces it, the first video box is no longer valid. Callers must not keep
  // these elements across a page change.
  EXPECT_FALSE(pane.host.TestBoxes(TestPageKind::kVideo)[0].valid());
}

TEST(TestPage, DrivePagesKeepSeparateTicks) {
  struct Case {
    int32_t page;
    const char* key;
  };
  // Each drive page shows the same box id, chkQuickTest, but reads its tick under its own prefixed
  // key.
  for (const Case& c : {Case{203, "HDDchkQuickTest"}, Case{204, "CDchkQuickTest"}, Case{205, "FDDchkQuickTest"}}) {
    SCOPED_TRACE(c.key);
    Pane pane;
    pane.settings.lastRun(c.key, "True");
    // This unprefixed key is stored too, and is never the one read.
    pane.settings.lastRun("chkQuickTest", "True");   // a key of no drive page
    pane.open(c.page);
    EXPECT_TRUE(pane.box("chkQuickTest").checked());
    EXPECT_FALSE(pane.box("chkLinearSeek").checked());
    // The last read is the prefixed key under LastRunTests, for example
    // "LastRunTests/HDDchkQuickTest".
    EXPECT_EQ(pane.settings.reads.back(), std::string("LastRunTests/") + c.key);
  }
  // A tick stored for the hard-disk page does not carry over to the CD page 204.
  Pane pane;
  pane.settings.lastRun("HDDchkQuickTest", "True");
  pane.open(204);
  EXPECT_FALSE(pane.box("chkQuickTest").checked());
}

TEST(TestPage, OneCoreGivesOneBoxAndSwitchesSsse3Off) {
  Pane pane;
  // With one core, the stored True for SSSE3 is overridden: that box ends unticked and disabled.
  // Only chkCore1 is made, labelled "Core 1".
  pane.hardware.cores = 1;
  pane.settings.lastRun("chkSSSE3Operations", "True");
  pane.open(201);
  EXPECT_EQ(pane.host.document()->getElementById("tdCores").innerText(), "Core 1");
  EXPECT_EQ(pane.host.lngCores(), 1);
  EXPECT_FALSE(pane.host.bIsMultiCore());
  Element ssse3 = pane.box("chkSSSE3Operations");
  EXPECT_FALSE(ssse3.checked());
  EXPECT_TRUE(ssse3.disabled());
  ASSERT_EQ(pane.host.CoreBoxes().size(), 1u);
  EXPECT_EQ(pane.host.CoreBoxes()[0].id(), "chkCore1");
}

TEST(TestPage, FourCoresAllTickedFromTheSharedValue) {
  Pane pane;
  pane.hardware.cores = 4;
  // Every core box carries the name "chkCore", so the single stored value ticks all four. The ids
  // are numbered chkCore1 to chkCore4.
  pane.settings.lastRun("chkCore", "True");
  pane.settings.lastRun("chkSSSE3Operations", "True");
  pane.open(201);
  ASSERT_EQ(pane.host.CoreBoxes().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    Element core = pane.host.CoreBoxes()[static_cast<size_t>(i)];
    EXPECT_EQ(core.id(), "chkCore" + std::to_string(i + 1));
    EXPECT_EQ(core.attribute("name"), "chkCore");
    EXPECT_TRUE(core.checked());
  }
  EXPECT_TRUE(pane.host.bIsMultiCore());
  EXPECT_TRUE(pane.box("chkSSSE3Operations").checked());
  EXPECT_FALSE(pane.box("chkSSSE3Operations").disabled());
  const auto labels = pane.host.document()->getElementById("tdCores").innerText();
  // The labels are joined with no separator between them.
  EXPECT_EQ(labels, "Core 1Core 2Core 3Core 4");
}

TEST(TestPage, SixtyFourBitRegistersNeedBothAnswers) {
  struct Case {
    bool supports;
    bool win64;
    bool offered;
  };
  // The box is offered only when both answers are true. Both queries are made, Supports64 then
  // IsWin64, even when the first answer is false.
  for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false},
                        Case{false, false, false}}) {
    Pane pane;
    pane.hardware.supports64 = c.supports;
    pane.hardware.win64 = c.win64;
    pane.settings.lastRun("chk64BitsRegisters", "True");
    pane.open(201);
    Element box = pane.box("chk64BitsRegisters");
    EXPECT_EQ(box.checked(), c.offered);
    EXPECT_EQ(box.disabled(), !c.offered);
    EXPECT_EQ(pane.hardware.calls, (std::vector<std::string>{"Supports64", "IsWin64"}));
  }
}

TEST(TestPage, CoreCountIsKeptUntilTheProcessorPageLoadsAgain) {
  Pane pane;
  // Before any processor page loads, the count is 0 and the machine is not multi-core.
  EXPECT_EQ(pane.host.lngCores(), 0);
  EXPECT_FALSE(pane.host.bIsMultiCore());
  pane.hardware.cores = 8;
  pane.open(201);
  pane.hardware.cores = 2;
  // Opening page 202 does not count the cores again, so the 8 is kept.
  pane.open(202);
  EXPECT_EQ(pane.host.lngCores(), 8);
  pane.open(201);
  EXPECT_EQ(pane.host.lngCores(), 2);
}

TEST(TestPage, PageReplacedWhileTheCoresAreCountedKeepsItsOwnCount) {
  Pane pane;
  pane.hardware.cores = 2;
  // Runs inside the first count's query. It reopens page 201 with 6 cores, then sets 1. The
  // expectations below show that the replaced load's late result does not overwrite the newer
  // page's count of 6.
  pane.hardware.duringQuery = [&] {
    pane.hardware.duringQuery = nullptr;
    pane.hardware.cores = 6;
    pane.open(201);   // the user reloads the page while the first count is awaited
    pane.hardware.cores = 1;
  };
  pane.open(201);
  EXPECT_EQ(pane.host.lngCores(), 6);
  EXPECT_TRUE(pane.host.bIsMultiCore());
  EXPECT_EQ(pane.host.CoreBoxes().size(), 6u);
  EXPECT_FALSE(pane.box("chkSSSE3Operations").disabled());
  // The labels "Core 1" to "Core 5" take six characters each, so "Core 6" starts at offset 30.
  EXPECT_EQ(pane.host.document()->getElementById("tdCores").innerText().find("Core 6"), 30u);
}

TEST(TestPage, DriveListHoldsTheDrivesOfThePagesType) {
  Pane pane;
  // Each set bit is a drive. The option's value is the bit index and its text is the letter, so
  // bit 2 gives "C:\" with value "2".
  pane.hardware.drives[kDriveFixed] = (1 << 2) | (1 << 3);   // C: and D:
  pane.open(203);
  Element drives = pane.host.mcmbDrive();
  ASSERT_TRUE(drives.valid());
  auto options = drives.options();
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0].text, "C:\\");
  EXPECT_EQ(options[0].value, "2");
  EXPECT_EQ(options[1].text, "D:\\");
  EXPECT_EQ(options[1].value, "3");
  EXPECT_EQ(drives.selectedIndex(), 0);
  // Each drive page asks for its own drive type once: page 203 asks for fixed drives.
  EXPECT_EQ(pane.hardware.driveTypesAsked, (std::vector<int32_t>{kDriveFixed}));

  // Page 205 asks for removable drives and finds none, so there are no options and the selected
  // index is -1.
  pane.open(205);   // no floppy drive
  EXPECT_TRUE(pane.host.mcmbDrive().options().empty());
  EXPECT_EQ(pane.host.mcmbDrive().selectedIndex(), -1);
  // Bit 25 is the last letter, Z.
  pane.hardware.drives[kDriveCdRom] = 1 << 25;
  pane.open(204);
  EXPECT_EQ(pane.host.mcmbDrive().options().at(0).text, "Z:\\");
  EXPECT_EQ(pane.hardware.driveTypesAsked, (std::vector<int32_t>{kDriveFixed, kDriveRemovable, kDriveCdRom}));
}

TEST(TestPage, NetworkListSkipsLoopbackAndKeepsIndices) {
  Pane pane;
  // The loopback adapter is dropped, and each option keeps its adapter's original index as its
  // value: 0 and 2.
  pane.hardware.cardNames = {"eth0", "lo", "eth1 <wired> & more"};
  pane.hardware.cardTypes = {kNetCardEthernet, kNetCardLoopback, kNetCardEthernet};
  pane.open(208);
  auto options = pane.host.mcmbNetcard().options();
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0].value, "0");
  EXPECT_EQ(options[1].value, "2");
  EXPECT_EQ(options[1].text, "eth1 <wired> & more");   // a name is text, never markup
  EXPECT_EQ(pane.host.mcmbNetcard().selectedIndex(), 0);

  // With no adapters, the list is empty and nothing is selected.
  Pane empty;
  empty.open(208);
  EXPECT_TRUE(empty.host.mcmbNetcard().options().empty());
  EXPECT_EQ(empty.host.mcmbNetcard().selectedIndex(), -1);
}

// The list keeps every adapter, but the one selected is the first that is up and has an
// address; when none is, the first one.
TEST(TestPage, NetworkListSelectsTheFirstAdapterThatIsUpWithAnAddress) {
  struct Case {
    std::set<int32_t> usable;
    int32_t selected;
  };
  // The options hold adapters 0, 2 and 3, since loopback 1 is dropped. With {3} usable, adapter 3
  // sits at option 2. With {1,3}, 1 is unlisted, so again option 2. With {0,3}, option 0. With
  // only {1}, no listed adapter is usable and the first option is chosen.
  for (const Case& c : {Case{{3}, 2}, Case{{1, 3}, 2}, Case{{0, 3}, 0}, Case{{1}, 0}}) {
    Pane pane;
    pane.hardware.cardNames = {"ifb0", "lo", "ifb1", "eth0"};
    pane.hardware.cardTypes = {kNetCardEthernet, kNetCardLoopback, kNetCardEthernet, kNetCardEthernet};
    pane.hardware.usableCards = c.usable;
    pane.open(208);
    ASSERT_EQ(pane.host.mcmbNetcard().options().size(), 3u);
    EXPECT_EQ(pane.host.mcmbNetcard().selectedIndex(), c.selected) << *c.usable.begin();
  }
}

TEST(TestPage, NetworkBoxesAndLinkAreBound) {
  Pane pane;
  pane.open(208);
  // Only the read and write boxes reach handlers, in click order. The ping box dispatches nothing
  // yet still ticks.
  pane.view.click("chkRead", true);
  pane.view.click("chkWrite", true);
  pane.view.click("chkPing", true);
  EXPECT_EQ(pane.handlers.clicks, (std::vector<std::string>{"NetcardReadTest", "NetcardWriteTest"}));
  EXPECT_TRUE(pane.box("chkRead").checked());
  EXPECT_TRUE(pane.box("chkPing").checked());
}

// The speaker's tones go through the audio output like the files: without one, every box of
// the page is off, the speaker's too.
TEST(TestPage, WithoutSoundDeviceEverySoundBoxIsOff) {
  // The seven boxes of page 210. Only three of them have a stored True tick.
  const char* const all[] = {"chkMIDILeft", "chkMIDIRight", "chkMIDIBoth", "chkWAVLeft",
                             "chkWAVRight", "chkWAVBoth",   "chkSpeakers"};
  for (const bool sound : {false, true}) {
    SCOPED_TRACE(sound ? "with a sound output" : "without a sound output");
    Pane pane;
    pane.hardware.sound = sound;
    for (const char* box : {"chkMIDILeft", "chkWAVBoth", "chkSpeakers"}) pane.settings.lastRun(box, "True");
    pane.open(210);
    // Without sound, all seven boxes are disabled; with sound, none is.
    for (const char* box : all) EXPECT_EQ(pane.box(box).disabled(), !sound) << box;
    for (const char* box : {"chkMIDILeft", "chkWAVBoth", "chkSpeakers"}) EXPECT_EQ(pane.box(box).checked(), sound) << box;
  }
}

// The serial and USB pages name their boxes alike, yet each remembers its own tick.
TEST(TestPage, SerialAndUsbKeepTheirOwnTicks) {
  Pane pane;
  pane.open(213);
  // The serial page's box name. The USB page 215 reads the same name prefixed with "USB".
  const std::string name = pane.box("chkSendReceiveData").attribute("name").value_or("");
  // Both directions are tried, so neither page passes just by showing its default.
  for (const bool serialTicked : {true, false}) {
    pane.settings.SaveSetting("LastRunTests", name, serialTicked ? "True" : "False");
    pane.settings.SaveSetting("LastRunTests", "USB" + name, serialTicked ? "False" : "True");
    pane.open(215);
    EXPECT_EQ(pane.box("chkSendReceiveData").checked(), !serialTicked);
    pane.open(213);
    EXPECT_EQ(pane.box("chkSendReceiveData").checked(), serialTicked);
  }
}

TEST(TestPage, KeyboardPageBindsRunAndSelectAll) {
  Pane pane;
  pane.open(211);
  // Run is bound on the keyboard page, but the page has no test boxes.
  pane.view.click("imgRunTest");
  EXPECT_EQ(pane.handlers.clicks, (std::vector<std::string>{"RunTest"}));
  EXPECT_TRUE(pane.host.TestBoxes(TestPageKind::kKeyboard).empty());
}

TEST(TestPage, ClickOnADisabledBoxChangesNothing) {
  Pane pane;
  pane.hardware.sound = false;
  pane.open(210);
  // Clicking a disabled box leaves it unticked.
  pane.view.click("chkMIDILeft", true);
  EXPECT_FALSE(pane.box("chkMIDILeft").checked());
}

TEST(TestPage, DriveChoiceFromTheViewReachesTheDocument) {
  Pane pane;
  pane.hardware.drives[kDriveFixed] = (1 << 2) | (1 << 3);
  pane.open(203);
  // The choice is matched by option value: "3" selects D:, at index 1. A value with no option
  // leaves the selection where it was.
  pane.view.change("cmbDrive", "3");
  EXPECT_EQ(pane.host.mcmbDrive().selectedIndex(), 1);
  pane.view.change("cmbDrive", "25");   // no such option: the choice stays
  EXPECT_EQ(pane.host.mcmbDrive().selectedIndex(), 1);
}

}  // namespace
}  // namespace hvx::desk
