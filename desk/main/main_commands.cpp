/*
 * Holds the main window's fixed tables as function-local statics, each built on its first call and
 * returned by reference, so every caller shares one copy that lives until exit. The lookup
 * functions scan these tables linearly: tree node keys map to page ids by page family, toolbar
 * keys map to commands or component pages through a lower-case match, and quick-launch indexes map
 * to commands. The component buttons' page ids are kept apart from the tree's page table; for
 * example the CPU button's 201 equals the tests page of node N115.
 */
#include "desk/main/main_commands.h"

#include <algorithm>
#include <cctype>

namespace hvx::desk {
namespace {
// Lowers one byte at a time; the cast to unsigned char keeps bytes above 127 from reaching tolower
// as negative values. The string is taken by value, so the caller's copy is untouched.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}
}  // namespace

const std::vector<TreeNodeSpec>& componentTreeNodes() {
  // Every parent appears before its children, N0 first, then N1 and N2 before the nodes under
  // them, so adding the nodes in list order always finds the parent already present.
  static const std::vector<TreeNodeSpec> nodes = {
      {"N0", "", "COMPUTER - ", "PC", true},
      {"N1", "N0", "Hardware", "PC", true},
      {"N2", "N0", "Windows Configuration", "Folder2", true},
      {"N115", "N1", "Processor", "CPU", false},
      {"N116", "N1", "Memory", "Memory", false},
      {"N118", "N1", "Hard Drives", "HDD", false},
      {"N102", "N1", "CD/DVD Drives", "CD2", false},
      {"N104", "N1", "Floppy Drives", "FDD", false},
      {"N101", "N1", "Display Adapters", "Video", false},
      {"N108", "N1", "Monitors", "Monitor", false},
      {"N109", "N1", "Network Adapters", "Net", false},
      {"N117", "N1", "Modems", "Modem", false},
      {"N111", "N1", "Sound Cards", "Sound", false},
      {"N106", "N1", "Keyboard", "KBD", false},
      {"N107", "N1", "Mouse", "Mouse", false},
      {"N110", "N1", "Serial ports", "Serial", false},
      {"N121", "N1", "Parallel ports", "Parallel", false},
      {"N113", "N1", "USB Controllers", "USB2", false},
      {"N122", "N1", "PCI", "PCI", false},
      {"N123", "N1", "System devices", "SYSDEVICES", false},
      {"N120", "N1", "IDE", "HDD", false},
      {"N201", "N2", "Autoexec.BAT", "File", false},
      {"N202", "N2", "Autoexec.NT", "File", false},
      {"N203", "N2", "Config.SYS", "File", false},
      {"N204", "N2", "Config.NT", "File", false},
      {"N205", "N2", "System.INI", "File", false},
      {"N206", "N2", "Win.INI", "File", false},
      {"N207", "N2", "HOSTS", "File", false},
      {"N208", "N2", "LMHOSTS", "File", false},
  };
  return nodes;
}

std::optional<int32_t> pageIdOfNode(const std::string& key, int32_t family) {
  // Rejecting families outside 0..2 before the table is read also keeps pages[family] inside the
  // three-element array.
  if (family < 0 || family > 2) return std::nullopt;
  // One row per tree node; its three pages are indexed by family.
  struct Row {
    const char* key;
    int32_t pages[3];
  };
  // Properties, tests, general information. Components without tests open their properties
  // page while the tests family is current.
  static const Row rows[] = {
      {"N0", {0, 0, 0}},       {"N1", {1, 1, 1}},       {"N2", {2, 2, 2}},       {"N115", {101, 201, 301}},
      {"N116", {102, 202, 302}}, {"N118", {103, 203, 303}}, {"N102", {104, 204, 304}}, {"N104", {105, 205, 305}},
      {"N101", {106, 206, 306}}, {"N108", {107, 207, 307}}, {"N109", {108, 208, 308}}, {"N117", {109, 109, 309}},
      {"N111", {110, 210, 310}}, {"N106", {111, 211, 311}}, {"N107", {112, 212, 312}}, {"N110", {113, 213, 313}},
      {"N121", {114, 114, 314}}, {"N113", {115, 115, 315}}, {"N122", {117, 117, 317}}, {"N123", {118, 118, 318}},
      {"N120", {119, 119, 319}}, {"N201", {21, 21, 21}},   {"N202", {22, 22, 22}},   {"N203", {23, 23, 23}},
      {"N204", {24, 24, 24}},  {"N205", {25, 25, 25}},   {"N206", {26, 26, 26}},   {"N207", {27, 27, 27}},
      {"N208", {28, 28, 28}},
  };
  // Exact, case-sensitive match on the node key, first row wins. For example N117 (Modems) with
  // family 1 gives 109, its properties page, because it has no tests page, while N115 with family
  // 1 gives 201. The folder nodes and the N2xx file nodes give the same page in every family.
  for (const Row& row : rows)
    if (key == row.key) return row.pages[family];
  // Any key not in the table, including an empty one, gives nullopt.
  return std::nullopt;
}

const std::vector<ToolbarButtonSpec>& toolbarButtons() {
  using T = Toolbar;
  using C = MainCommand;
  // Image numbers restart at 1 on each toolbar except the two component toolbars, which run on
  // from 1 to 20 across both; Reports uses 0 and so has no image. Rows with kNone open their
  // pageId, and the rest carry a pageId of 0 that goes unused.
  static const std::vector<ToolbarButtonSpec> buttons = {
      {T::kMain, "Save", "Save", 1, C::kFileSaveAs, 0},
      {T::kMain, "Print", "Print", 2, C::kFilePrint, 0},
      {T::kMain, "Reports", "Reports", 0, C::kReports, 0},
      {T::kMain, "Exit", "Exit", 3, C::kFileExit, 0},
      {T::kMain, "Help", "Help", 4, C::kHelpContents, 0},
      {T::kNavigation, "Back", "Back", 1, C::kViewBack, 0},
      {T::kNavigation, "Next", "Next", 2, C::kViewNext, 0},
      {T::kNavigation, "First", "First", 3, C::kViewFirst, 0},
      {T::kNavigation, "Last", "Last", 4, C::kViewLast, 0},
      {T::kNavigation, "Refresh", "Refresh", 5, C::kViewRefresh, 0},
      {T::kBatch, "New batch", "BATCHNEW", 1, C::kBatchNew, 0},
      {T::kBatch, "Open batch", "BATCHOPEN", 2, C::kBatchOpen, 0},
      {T::kBatch, "Quick tests", "BATCHQUICK", 3, C::kBatchQuick, 0},
      {T::kBatch, "Full tests", "BATCHFULL", 4, C::kBatchFull, 0},
      {T::kRemote, "Start", "Start", 1, C::kRemoteStart, 0},
      {T::kRemote, "Stop", "Stop", 2, C::kRemoteStop, 0},
      {T::kRemote, "Restart", "Restart", 3, C::kRemoteRestart, 0},
      {T::kRemote, "Run Mode", "RunMode", 4, C::kRemoteRunMode, 0},
      {T::kRemote, "Close", "CloseConnection", 5, C::kRemoteCloseConnection, 0},
      {T::kComponents, "PC", "PC", 1, C::kNone, 0},
      {T::kComponents, "Snapshot", "Snapshot", 2, C::kNone, 4},
      {T::kComponents, "CPU", "CPU", 3, C::kNone, 201},
      {T::kComponents, "Memory", "Memory", 4, C::kNone, 202},
      {T::kComponents, "HDD", "HDD", 5, C::kNone, 203},
      {T::kComponents, "CD/DVD", "CD", 6, C::kNone, 204},
      {T::kComponents, "FDD", "FDD", 7, C::kNone, 205},
      {T::kComponents, "VIDEO", "VIDEO", 8, C::kNone, 206},
      {T::kComponents, "Display", "Monitor", 9, C::kNone, 207},
      {T::kComponents, "Network", "NET", 10, C::kNone, 208},
      {T::kComponents, "Modem", "Modem", 11, C::kNone, 109},
      {T::kComponents, "Sound", "Sound", 12, C::kNone, 210},
      {T::kComponentsPeriferic, "Keyboard", "Keyboard", 13, C::kNone, 211},
      {T::kComponentsPeriferic, "Mouse", "Mouse", 14, C::kNone, 212},
      {T::kComponentsPeriferic, "Serial", "Serial", 15, C::kNone, 213},
      {T::kComponentsPeriferic, "Parallel", "Parallel", 16, C::kNone, 114},
      {T::kComponentsPeriferic, "USB", "USB", 17, C::kNone, 215},
      {T::kComponentsPeriferic, "SCSI", "SCSI", 18, C::kNone, 116},
      {T::kComponentsPeriferic, "PCI", "PCI", 19, C::kNone, 117},
      {T::kComponentsPeriferic, "System", "SystemDevices", 20, C::kNone, 118},
  };
  return buttons;
}

// Both sides are lowered on every compare, so "cpu", "CPU" and "Cpu" all give 201. Only the two
// component toolbars are searched, so "Save" gives nullopt, while "PC" gives an engaged 0, which
// differs from nullopt.
std::optional<int32_t> pageIdOfComponentKey(const std::string& key) {
  const std::string wanted = lower(key);
  for (const ToolbarButtonSpec& b : toolbarButtons()) {
    if (b.toolbar != Toolbar::kComponents && b.toolbar != Toolbar::kComponentsPeriferic) continue;
    if (lower(b.key) == wanted) return b.pageId;
  }
  return std::nullopt;
}

// Toolbar and lowered key must both match, and the match is against the key column, not the
// caption: (kRemote, "runmode") gives kRemoteRunMode but (kRemote, "Run Mode") gives kNone.
// Component keys also give kNone, since their rows carry no command, and so does any unknown key.
MainCommand commandOfToolbarKey(Toolbar toolbar, const std::string& key) {
  const std::string wanted = lower(key);
  for (const ToolbarButtonSpec& b : toolbarButtons())
    if (b.toolbar == toolbar && lower(b.key) == wanted) return b.command;
  return MainCommand::kNone;
}

const std::vector<BandSpec>& coolBarBands() {
  // Bands follow the Toolbar enum's order. Widths are in twips, 1440 to the inch, so the Main
  // band's 3450 is about 2.4 inches. Only Remote (2505 against 4350) and ComponentsPeriferic (7095
  // against 9000) have a minWidth below their width, and only the Components band has newRow set.
  static const std::vector<BandSpec> bands = {
      {Toolbar::kMain, "Main", 3450, 3450, false},
      {Toolbar::kNavigation, "Navigation", 4350, 4350, false},
      {Toolbar::kBatch, "", 4110, 4110, false},
      {Toolbar::kRemote, "", 2505, 4350, false},
      {Toolbar::kComponents, "", 10500, 10500, true},
      {Toolbar::kComponentsPeriferic, "", 7095, 9000, false},
  };
  return bands;
}

MainCommand quickLaunchCommand(int index) {
  static const MainCommand commands[] = {
      MainCommand::kHelpContents, MainCommand::kFileSaveAs, MainCommand::kComputerInformation,
      MainCommand::kBatchFull,    MainCommand::kBatchQuick, MainCommand::kBatchOpen,
      MainCommand::kBatchNew,     MainCommand::kFilePrint,  MainCommand::kFileExit,
  };
  // The bound comes from the array itself, nine entries, so -1 and 9 both give kNone, and index 2
  // gives kComputerInformation.
  if (index < 0 || index >= static_cast<int>(std::size(commands))) return MainCommand::kNone;
  return commands[index];
}

const std::vector<std::string>& menuBarMenus() {
  // An ampersand marks the mnemonic letter. The item tables name their menu by these same strings,
  // ampersands included, and the submenu paths below begin with them.
  static const std::vector<std::string> menus = {"&File",  "&Edit",          "&Computer", "&Remote",
                                                 "C&onnection", "&Tests", "&Batch testing", "Tool&s",
                                                 "Re&ports", "&View", "&Help"};
  return menus;
}

const std::vector<MenuItemSpec>& mainMenuItems() {
  using C = MainCommand;
  // A submenu is written as its parent's caption, a slash and its own caption, for example
  // "View/Navigation" with the ampersands kept. Only the Toolbar and Shortcuts Bar items are
  // checkable. The hidden rows are Send by Email, three Computer items and four Tools items; those
  // four Tools items alone have kNone. Shortcuts are held as text such as "Ctrl+X" for Exit.
  static const std::vector<MenuItemSpec> items = {
      {"&File", "mnuFileSaveAs", "&Save as", "F2", true, false, C::kFileSaveAs, false},
      {"&File", "mnuFileSendbyEmail", "Send by &Email", "", false, false, C::kFileSendByEmail, false},
      {"&File", "mnuFilePrint", "&Print", "F9", true, true, C::kFilePrint, false},
      {"&File", "mnuFilePrinterSetup", "Printer Se&tup", "", true, false, C::kFilePrinterSetup, false},
      {"&File", "mnuFileExit", "E&xit", "Ctrl+X", true, true, C::kFileExit, false},
      {"&Edit", "mnuEditClearTestLog", "Clea&r Test Log", "Del", true, false, C::kEditClearTestLog, false},
      {"&Edit", "mnuEditCopy(0)", "&Copy All (Text)", "Ctrl+C", true, true, C::kEditCopyAllText, false},
      {"&Edit", "mnuEditCopy(1)", "Copy All (&HTML)", "Ctrl+H", true, false, C::kEditCopyAllHtml, false},
      {"&Edit", "mnuEditCopy(2)", "Copy Test &Log (Text)", "Ctrl+L", true, false, C::kEditCopyTestLogText, false},
      {"&Edit", "mnuEditCopy(3)", "Copy &Test Log (HTML)", "Ctrl+T", true, false, C::kEditCopyTestLogHtml, false},
      {"&Computer", "mnuComputerInformation", "Computer &Information", "F3", true, false, C::kComputerInformation, false},
      {"&Computer", "mnuComputerHardware", "&Hardware", "", true, false, C::kComputerHardware, false},
      {"&Computer", "mnuComputerSoftware", "&Software", "", false, false, C::kComputerSoftware, false},
      {"&Computer", "mnuComputerOperatingSystem", "&Operating System", "", false, false, C::kComputerOperatingSystem, false},
      {"&Computer", "mnuComputerConfiguration", "&Configuration", "", true, false, C::kComputerConfiguration, false},
      {"&Computer", "mnuComputerDevices", "&Devices", "", false, false, C::kComputerDevices, false},
      {"&Computer", "mnuComputerSnapshot", "S&napshot", "", true, false, C::kComputerSnapshot, false},
      {"Tool&s", "mnuToolsCleanup", "&Cleanup Tools", "", true, false, C::kToolsCleanup, false},
      {"Tool&s", "mnuToolsUSB", "&USB Tools ", "", true, false, C::kToolsUSB, false},
      {"Tool&s", "mnuToolsNetCard", "&Network Card Tool", "", true, false, C::kToolsNetCard, false},
      {"Tool&s", "mnuToolsEnvironmentVars", "&Environment Variables", "", true, false, C::kToolsEnvironmentVars, false},
      {"Tool&s", "mnuToolsFileExtensions", "File E&xtensions", "", true, false, C::kToolsFileExtensions, false},
      {"Tool&s/&Links", "mnuToolsMSEventViewer", "MS &Event Viewer", "", true, false, C::kToolsMSEventViewer, false},
      {"Tool&s/&Links", "mnuToolsMSJoystick", "MS &Joystick", "", true, false, C::kToolsMSJoystick, false},
      {"Tool&s/&Links", "mnuToolsMSMouse", "MS &Mouse", "", true, false, C::kToolsMSMouse, false},
      {"Tool&s/&Links", "mnuToolsMSPerfMon", "MS &Performance Monitor", "", true, false, C::kToolsMSPerfMon, false},
      {"Tool&s/&Links", "mnuToolsMSScanDisk", "MS &Scan Disk", "", true, false, C::kToolsMSScanDisk, false},
      {"Tool&s/&Links", "mnuToolsMSSysEdit", "MS System E&dit", "", true, false, C::kToolsMSSysEdit, false},
      {"Tool&s/&Links", "mnuToolsMSSysInfo", "MS System &Information", "", true, false, C::kToolsMSSysInfo, false},
      {"Tool&s/&Links", "mnuToolsMSTaskMgr", "MS &Task Manager", "", true, false, C::kToolsMSTaskMgr, false},
      {"Tool&s", "mnuToolsSystemStress", "System &Stress", "", false, false, C::kNone, false},
      {"Tool&s", "mnuToolsDiskCleanup", "&Disk Cleanup", "", false, false, C::kNone, false},
      {"Tool&s", "mnuToolsBenchmarks", "&Benchmarks", "", false, false, C::kNone, false},
      {"Tool&s", "mnuToolsSystemHealthMonitor", "System &Health Monitor", "", false, false, C::kNone, false},
      {"Tool&s", "mnuToolsOptions", "&Options", "Ctrl+O", true, true, C::kToolsOptions, false},
      {"&View", "mnuViewToolbar", "&Toolbar", "", true, false, C::kViewToolbar, true},
      {"&View", "mnuViewShortcutsBar", "Shortcuts &Bar", "", true, false, C::kViewShortcutsBar, true},
      {"&View/&Navigation", "mnuViewNavigationItem(0)", "&Back", "Ctrl+B", true, true, C::kViewBack, false},
      {"&View/&Navigation", "mnuViewNavigationItem(1)", "&Next", "Ctrl+M", true, false, C::kViewNext, false},
      {"&View/&Navigation", "mnuViewNavigationItem(2)", "&First", "", true, false, C::kViewFirst, false},
      {"&View/&Navigation", "mnuViewNavigationItem(3)", "&Last", "", true, false, C::kViewLast, false},
      {"&View", "mnuViewRefresh", "&Refresh", "Ctrl+R", true, true, C::kViewRefresh, false},
      {"&Help", "mnuHelpContents", "&Contents", "F1", true, false, C::kHelpContents, false},
      {"&Help", "mnuHelpIndex", "&Index", "", true, false, C::kHelpIndex, false},
      {"&Help", "mnuHelpSearchForHelpOn", "&Search For Help On...", "", true, false, C::kHelpSearch, false},
      {"&Help", "mnuHelpTip", "S&how Tip", "", true, true, C::kHelpTip, false},
      {"&Help", "mnuHelpWeb", "Halvex &Web Site", "", true, true, C::kHelpWeb, false},
      {"&Help", "mnuHelpEmail", "&Email Halvex", "", true, false, C::kHelpEmail, false},
      {"&Help", "mnuHelpAbout", "&About ", "", true, true, C::kHelpAbout, false},
  };
  return items;
}

const std::vector<RemoteAndTestingMenuItemSpec>& remoteAndTestingMenuItems() {
  // Only the first five rows, the Remote and Connection items, give a command and a control name;
  // the Tests and Batch testing rows leave both at the struct defaults, kNone and "". The Batch
  // testing items carry the shortcuts F4 to F7.
  static const std::vector<RemoteAndTestingMenuItemSpec> items = {
      {"&Remote", "&Start", "", false, MainCommand::kRemoteStart, "mnuRemoteStart"},
      {"&Remote", "&Restart", "", false, MainCommand::kRemoteRestart, "mnuRemoteRestart"},
      {"&Remote", "S&top", "", false, MainCommand::kRemoteStop, "mnuRemoteStop"},
      {"&Remote/&Configure", "Run Mode", "", true, MainCommand::kRemoteRunMode, "mnuRemoteConfigureRunMode"},
      {"C&onnection", "Clos&e Connection", "", false, MainCommand::kRemoteCloseConnection, "mnuConnectionClose"},
      {"&Tests", "View Session &Log", "", true},
      {"&Tests/M&anual testing", "&Processor", "", true},
      {"&Tests/M&anual testing", "&Memory", "", false},
      {"&Tests/M&anual testing", "&Drive", "", false},
      {"&Batch testing", "&Full testing", "F4", false},
      {"&Batch testing", "&Quick testing", "F5", false},
      {"&Batch testing", "&Open batch file", "F6", true},
      {"&Batch testing", "&New batch file", "F7", false},
  };
  return items;
}

const std::vector<TestsMenuSpec>& testsMenu() {
  // Declared before items so it already exists when the Hard Drives and Floppy Drives entries are
  // built; each of those entries gets its own copy of the vector.
  static const std::vector<const char*> driveTests = {"S&equential Read Write", "Rando&m Read Write", "&Linear Seek",
                                                      "Ran&dom Seek", "&Funnel Seek", "&Quick Test"};
  // itemIndex equals the row's position, 0 to 16. Rows 8 and 13 to 16 have no control, no tests
  // and visible false. Each test caption becomes submenu item 3 onward, so Monitor's "&Green" is
  // item 4.
  static const std::vector<TestsMenuSpec> items = {
      {0, "&Processor", "mnuTestsProcessor",
       {"16 Bits Registers", "32 Bits Registers", "16 Bits Arithmetical Operations", "32 Bits Arithmetical Operations",
        "String Operations", "16 Bits Logical Operations", "32 Bits Logical Operations", "Floating Point Operations",
        "MMX Registers", "MMX Operations", "64 Bits Registers", "SSSE3 Operations "},
       true},
      {1, "&Memory", "mnuTestsMemory",
       {"&Main Data Patterns", "Walking &Ones", "Walking &Zeros", "Moving &Inversion", "Flood &0", "Flood &1",
        "Chec&kerboard", "Inverted Checker&board"},
       true},
      {2, "&Hard Drives", "mnuTestsHardDrive", driveTests, true},
      {3, "CD/&DVD Drives", "mnuTestsCDDVD", {"&Linear Seek", "Ran&dom Seek", "&Funnel Seek", "&Quick Test"}, true},
      {4, "&Floppy Drives", "mnuTestsFloppy", driveTests, true},
      {5, "&Video Card", "mnuTestsVideo",
       {"&AVI File Display", "MPEG&1 File Display", "MPEG&2 File Display", "Video Card &Memory "}, true},
      {6, "Mon&itor", "mnuTestsMonitor", {"Re&d", "&Green", "&Blue"}, true},
      {7, "&Network Adapter", "mnuNetworkAdapterTests", {"&Ping Test", "Rea&d Test", "&Write Test"}, true},
      {8, "M&odem", "", {}, false},
      {9, "&Sound Card", "mnuTestsSound",
       {"MIDI Left Channel", "MIDI Right Channel", "MIDI Both Channels", "WAV Left Channel", "WAV Right Channel",
        "WAV Both Channel", "Speaker"},
       true},
      {10, "&Keyboard", "mnuTestsKeyboard", {"&Key Press"}, true},
      {11, "Mous&e", "mnuTestsMouse", {"Mouse &Movement", "Mouse &Clicks", "Mouse &Drag and Drop"}, true},
      {12, "Se&rial", "mnuTestsSerial", {"Send/Receive Data (External Loopback)"}, true},
      {13, "Parallel", "", {}, false},
      {14, "&USB", "", {}, false},
      {15, "SCSI", "", {}, false},
      {16, "PCI", "", {}, false},
  };
  return items;
}

}  // namespace hvx::desk
