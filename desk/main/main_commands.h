#pragma once
// What the main window's tree, toolbars, quick-launch pictures and menus do, as tables: each
// entry names the command it runs or the page it opens.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hvx::desk {

enum class MainCommand {
  kNone,   // hidden items without a command
  kFileSaveAs, kFilePrint, kFileSendByEmail, kFilePrinterSetup, kFileExit,
  kEditClearTestLog, kEditCopyAllText, kEditCopyAllHtml, kEditCopyTestLogText, kEditCopyTestLogHtml,
  kReports,
  kComputerInformation, kComputerHardware, kComputerSoftware, kComputerOperatingSystem,
  kComputerConfiguration, kComputerDevices, kComputerSnapshot,
  kToolsCleanup, kToolsUSB, kToolsNetCard, kToolsEnvironmentVars, kToolsFileExtensions,
  kToolsMSEventViewer, kToolsMSJoystick, kToolsMSMouse, kToolsMSPerfMon, kToolsMSScanDisk,
  kToolsMSSysEdit, kToolsMSSysInfo, kToolsMSTaskMgr, kToolsOptions,
  kViewToolbar, kViewShortcutsBar, kViewBack, kViewNext, kViewFirst, kViewLast, kViewRefresh,
  kHelpContents, kHelpIndex, kHelpSearch, kHelpTip, kHelpWeb, kHelpEmail, kHelpAbout,
  kBatchFull, kBatchQuick, kBatchOpen, kBatchNew,
  kRemoteStart, kRemoteStop, kRemoteRestart, kRemoteRunMode, kRemoteCloseConnection,
};

// ---- Component tree ----
struct TreeNodeSpec {
  const char* key;
  const char* parent;   // "" for the root
  const char* text;     // the root's text is "COMPUTER - " + the computer name
  const char* image;
  bool bold;
};
// In the order the nodes are added.
const std::vector<TreeNodeSpec>& componentTreeNodes();

// The page a node opens with the page family last shown (0 properties, 1 tests, 2 general
// information); nullopt for an unknown node or another family (the current page stays).
std::optional<int32_t> pageIdOfNode(const std::string& key, int32_t family);

// ---- Toolbars ----
enum class Toolbar { kMain, kNavigation, kBatch, kRemote, kComponents, kComponentsPeriferic };

struct ToolbarButtonSpec {
  Toolbar toolbar;
  const char* caption;
  const char* key;
  int image;              // 1-based image number in the toolbar's image list; 0 none
  MainCommand command;    // kNone for the component buttons: they open pageId
  int32_t pageId;         // component buttons only
};
// Every toolbar button, toolbar by toolbar in band order, buttons in order.
const std::vector<ToolbarButtonSpec>& toolbarButtons();

// A component button's page by its key compared in lower case; nullopt for any other key
// (the current page is pushed again).
std::optional<int32_t> pageIdOfComponentKey(const std::string& key);

// A main toolbar's or navigation toolbar's command by its key compared in lower case.
MainCommand commandOfToolbarKey(Toolbar toolbar, const std::string& key);

// ---- Cool bar bands ----
struct BandSpec {
  Toolbar toolbar;
  const char* key;       // "" when the band has none
  int minWidth;          // twips
  int width;             // twips
  bool newRow;
};
inline constexpr int kBandMinHeight = 1095;
const std::vector<BandSpec>& coolBarBands();

// ---- Quick launch ----
MainCommand quickLaunchCommand(int index);   // 0..8; kNone otherwise

// ---- Menus ----
struct MenuItemSpec {
  const char* menu;        // top-level caption ("&File") or "Tool&s/&Links" for a submenu
  const char* name;        // control name
  const char* caption;
  const char* shortcut;    // "F2", "Ctrl+X", "" none
  bool visible;
  bool separatorBefore;
  MainCommand command;
  bool checkable;
};
// The menu bar's menus in order (Reports is hidden and has no items).
const std::vector<std::string>& menuBarMenus();
// Every item of File, Computer, Tools, View and Help, in menu order.
const std::vector<MenuItemSpec>& mainMenuItems();

// Every item of Remote, Connection, and the Tests and Batch testing items that are not a kind's
// test, in menu order. The Remote and Connection items run their command; the others have none
// and go to the Tests menu commands by their menu and caption.
struct RemoteAndTestingMenuItemSpec {
  const char* menu;
  const char* caption;
  const char* shortcut;
  bool separatorBefore;
  MainCommand command = MainCommand::kNone;
  const char* name = "";   // the control name of an item with a command
};
const std::vector<RemoteAndTestingMenuItemSpec>& remoteAndTestingMenuItems();

// The Tests menu: one item per kind of hardware (mnuTestsItem), most with a submenu of their
// tests (item 0 "&Run All Tests", 1 "&Select Test(s)", 2 a separator, 3 and up one test each).
struct TestsMenuSpec {
  int itemIndex;             // index in mnuTestsItem
  const char* caption;       // the mnuTestsItem caption
  const char* control;       // the submenu's control array ("mnuTestsProcessor"); "" when none
  std::vector<const char*> tests;   // captions of items 3 and up
  bool visible;
};
const std::vector<TestsMenuSpec>& testsMenu();

// The caption of the main window in local mode.
inline constexpr const char* kLocalModeCaption = "Halvex Pro With Quorvane (local mode)";
inline constexpr const char* kReportsNotImplemented = "Reports not implemented";
inline constexpr const char* kNotImplemented = "This function is not implemented in the current version";
inline constexpr const char* kScanDiskAdvice =
    "If you are running Windows 2000, XP, 2003 or later and want to check disk errors, then please go to My "
    "Computer, and right click the drive you want to scan. In the Properties window select the Tools tab and click "
    "the check errors button.";

}  // namespace hvx::desk
