// Tree, toolbar, quick-launch and menu tables: what each entry opens or runs.
#include <gtest/gtest.h>

#include <set>

#include "desk/main/main_commands.h"

namespace hvx::desk {
namespace {

// The table holds 29 nodes with N0 first. N0's text stops at "COMPUTER - " because the window
// appends the computer name to it. Exactly N0, N1 and N2 are bold. A node with an empty parent is
// a root and is not checked against the keys already seen.
TEST(ComponentTree, NodesInOrderWithParentsAndImages) {
  const auto& nodes = componentTreeNodes();
  ASSERT_EQ(nodes.size(), 29u);
  EXPECT_STREQ(nodes[0].key, "N0");
  EXPECT_STREQ(nodes[0].text, "COMPUTER - ");
  std::set<std::string> seen;
  for (const auto& node : nodes) {
    // Every parent is added before its children.
    if (*node.parent) {
      // The parent pointer converts to std::string for the lookup, and the child's key in the
      // message names the node whose parent came too late.
      EXPECT_TRUE(seen.count(node.parent)) << node.key;
    }
    seen.insert(node.key);
    EXPECT_EQ(node.bold, std::string(node.key) == "N0" || std::string(node.key) == "N1" || std::string(node.key) == "N2");
  }
  // These spot checks fix positions. The first node after the three bold ones is the processor,
  // index 20 carries the HDD image and the last, index 28, is LMHOSTS.
  EXPECT_STREQ(nodes[3].key, "N115");
  EXPECT_STREQ(nodes[3].text, "Processor");
  EXPECT_STREQ(nodes[20].key, "N120");
  EXPECT_STREQ(nodes[20].image, "HDD");
  EXPECT_STREQ(nodes[28].text, "LMHOSTS");
}

// pageIdOfNode takes a node key and a family: 0 for properties, 1 for tests, 2 for information.
// N0, N1, N2 and the N2xx nodes give their own number in every family, so N205 gives 25, 25, 25.
// Most hardware nodes step by 100 per family, so N115 gives 101, 201, 301. N117, N121, N113, N122,
// N123 and N120 reuse the properties page for tests, so N117 gives 109, 109, 309.
TEST(ComponentTree, NodeToPageByFamily) {
  struct Row {
    const char* key;
    int32_t properties, tests, info;
  } rows[] = {
      {"N0", 0, 0, 0},          {"N1", 1, 1, 1},          {"N2", 2, 2, 2},          {"N115", 101, 201, 301},
      {"N116", 102, 202, 302},  {"N118", 103, 203, 303},  {"N102", 104, 204, 304},  {"N104", 105, 205, 305},
      {"N101", 106, 206, 306},  {"N108", 107, 207, 307},  {"N109", 108, 208, 308},  {"N117", 109, 109, 309},
      {"N111", 110, 210, 310},  {"N106", 111, 211, 311},  {"N107", 112, 212, 312},  {"N110", 113, 213, 313},
      {"N121", 114, 114, 314},  {"N113", 115, 115, 315},  {"N122", 117, 117, 317},  {"N123", 118, 118, 318},
      {"N120", 119, 119, 319},  {"N201", 21, 21, 21},     {"N205", 25, 25, 25},     {"N208", 28, 28, 28},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(pageIdOfNode(r.key, 0), r.properties) << r.key;
    EXPECT_EQ(pageIdOfNode(r.key, 1), r.tests) << r.key;
    EXPECT_EQ(pageIdOfNode(r.key, 2), r.info) << r.key;
  }
  // Families -1 and 3 sit just outside the valid range 0 to 2. An unknown key gives no page
  // either.
  EXPECT_EQ(pageIdOfNode("N115", 3), std::nullopt) << "another family keeps the current page";
  EXPECT_EQ(pageIdOfNode("N115", -1), std::nullopt);
  EXPECT_EQ(pageIdOfNode("N999", 0), std::nullopt);
}

// The lookup ignores case, so "pc", "MODEM" and "SystemDevices" all match. A button opens the
// tests page of the matching tree node: CPU opens 201 like N115 in family 1, memory 202 like N116,
// and Modem 109 like N117, whose tests page is its properties page. Snapshot opens page 4 and PC
// page 0.
TEST(ComponentToolbars, KeysOpenTheirPagesCaseInsensitively) {
  struct Row {
    const char* key;
    int32_t page;
  } rows[] = {{"pc", 0},        {"Snapshot", 4},  {"CPU", 201},      {"memory", 202}, {"HDD", 203},
              {"cd", 204},      {"FDD", 205},     {"video", 206},    {"Monitor", 207}, {"net", 208},
              {"MODEM", 109},   {"Sound", 210},   {"keyboard", 211}, {"Mouse", 212},  {"serial", 213},
              {"Parallel", 114}, {"usb", 215},    {"SCSI", 116},     {"pci", 117},    {"SystemDevices", 118}};
  for (const Row& r : rows) EXPECT_EQ(pageIdOfComponentKey(r.key), r.page) << r.key;
  EXPECT_EQ(pageIdOfComponentKey("Display"), std::nullopt) << "captions are not keys";
  EXPECT_EQ(pageIdOfComponentKey("Save"), std::nullopt) << "only the component toolbars open pages";
}

// Captions are gathered per toolbar in table order. Every image index on the second toolbar is no
// lower than 13.
TEST(ComponentToolbars, TwelveButtonsThenEightWithTheirImages) {
  std::vector<std::string> first, second;
  for (const auto& b : toolbarButtons()) {
    if (b.toolbar == Toolbar::kComponents) first.push_back(b.caption);
    if (b.toolbar == Toolbar::kComponentsPeriferic) {
      second.push_back(b.caption);
      EXPECT_GE(b.image, 13);
    }
  }
  EXPECT_EQ(first, (std::vector<std::string>{"PC", "Snapshot", "CPU", "Memory", "HDD", "CD/DVD", "FDD", "VIDEO",
                                             "Display", "Network", "Modem", "Sound"}));
  EXPECT_EQ(second, (std::vector<std::string>{"Keyboard", "Mouse", "Serial", "Parallel", "USB", "SCSI", "PCI",
                                              "System"}));
}

// commandOfToolbarKey looks a key up within one toolbar only and ignores case ("PRINT",
// "BATCHOPEN"). A key of another toolbar, such as save on the navigation bar, gives kNone, and so
// does an unknown key.
TEST(MainToolbars, KeysRunTheirCommands) {
  using C = MainCommand;
  struct Row {
    Toolbar bar;
    const char* key;
    C command;
  } rows[] = {
      {Toolbar::kMain, "save", C::kFileSaveAs},         {Toolbar::kMain, "PRINT", C::kFilePrint},
      {Toolbar::kMain, "Reports", C::kReports},         {Toolbar::kMain, "exit", C::kFileExit},
      {Toolbar::kMain, "help", C::kHelpContents},       {Toolbar::kNavigation, "back", C::kViewBack},
      {Toolbar::kNavigation, "Next", C::kViewNext},     {Toolbar::kNavigation, "first", C::kViewFirst},
      {Toolbar::kNavigation, "last", C::kViewLast},     {Toolbar::kNavigation, "refresh", C::kViewRefresh},
      {Toolbar::kBatch, "batchnew", C::kBatchNew},      {Toolbar::kBatch, "BATCHOPEN", C::kBatchOpen},
      {Toolbar::kBatch, "BATCHQUICK", C::kBatchQuick},  {Toolbar::kBatch, "BATCHFULL", C::kBatchFull},
      {Toolbar::kRemote, "runmode", C::kRemoteRunMode}, {Toolbar::kRemote, "CloseConnection", C::kRemoteCloseConnection},
      {Toolbar::kMain, "other", C::kNone},              {Toolbar::kNavigation, "save", C::kNone},
  };
  for (const Row& r : rows) EXPECT_EQ(commandOfToolbarKey(r.bar, r.key), r.command) << r.key;
}

// Band 4 alone starts a new row, so bands 0 to 3 share the first row and bands 4 and 5 the second.
// kBandMinHeight is 1095 twips, which is 73 pixels at 15 twips a pixel.
TEST(CoolBar, SixBandsInTwoRows) {
  const auto& bands = coolBarBands();
  ASSERT_EQ(bands.size(), 6u);
  EXPECT_EQ(bands[0].toolbar, Toolbar::kMain);
  EXPECT_EQ(bands[3].minWidth, 2505);
  EXPECT_EQ(bands[3].width, 4350);
  for (size_t i = 0; i < bands.size(); ++i) EXPECT_EQ(bands[i].newRow, i == 4) << i;
  EXPECT_EQ(kBandMinHeight, 1095);
}

// Indices 0 to 8 name the nine pictures: index 2 runs Computer Information and 8 exits, which the
// window tests rely on. Anything outside that range, 9 or -1, gives kNone.
TEST(QuickLaunch, PicturesRunTheirCommands) {
  using C = MainCommand;
  const C expected[] = {C::kHelpContents, C::kFileSaveAs, C::kComputerInformation, C::kBatchFull, C::kBatchQuick,
                        C::kBatchOpen,    C::kBatchNew,   C::kFilePrint,           C::kFileExit};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(quickLaunchCommand(i), expected[i]) << i;
  EXPECT_EQ(quickLaunchCommand(9), C::kNone);
  EXPECT_EQ(quickLaunchCommand(-1), C::kNone);
}

// Captions keep their & accelerator marks. Each row is found by item name, and an indexed name
// such as mnuEditCopy(2) is a name of its own. An empty shortcut means none. Hidden items keep
// their command, except mnuToolsBenchmarks, whose command is kNone.
TEST(Menus, MenuBarOrderAndItemsWithShortcutsAndVisibility) {
  EXPECT_EQ(menuBarMenus(), (std::vector<std::string>{"&File", "&Edit", "&Computer", "&Remote", "C&onnection", "&Tests",
                                                      "&Batch testing", "Tool&s", "Re&ports", "&View", "&Help"}));
  struct Row {
    const char* name;
    const char* caption;
    const char* shortcut;
    bool visible;
    MainCommand command;
  } rows[] = {
      {"mnuFileSaveAs", "&Save as", "F2", true, MainCommand::kFileSaveAs},
      {"mnuFileSendbyEmail", "Send by &Email", "", false, MainCommand::kFileSendByEmail},
      {"mnuFilePrint", "&Print", "F9", true, MainCommand::kFilePrint},
      {"mnuFileExit", "E&xit", "Ctrl+X", true, MainCommand::kFileExit},
      {"mnuEditClearTestLog", "Clea&r Test Log", "Del", true, MainCommand::kEditClearTestLog},
      {"mnuEditCopy(0)", "&Copy All (Text)", "Ctrl+C", true, MainCommand::kEditCopyAllText},
      {"mnuEditCopy(1)", "Copy All (&HTML)", "Ctrl+H", true, MainCommand::kEditCopyAllHtml},
      {"mnuEditCopy(2)", "Copy Test &Log (Text)", "Ctrl+L", true, MainCommand::kEditCopyTestLogText},
      {"mnuEditCopy(3)", "Copy &Test Log (HTML)", "Ctrl+T", true, MainCommand::kEditCopyTestLogHtml},
      {"mnuComputerInformation", "Computer &Information", "F3", true, MainCommand::kComputerInformation},
      {"mnuComputerSoftware", "&Software", "", false, MainCommand::kComputerSoftware},
      {"mnuComputerSnapshot", "S&napshot", "", true, MainCommand::kComputerSnapshot},
      {"mnuToolsUSB", "&USB Tools ", "", true, MainCommand::kToolsUSB},
      {"mnuToolsMSScanDisk", "MS &Scan Disk", "", true, MainCommand::kToolsMSScanDisk},
      {"mnuToolsBenchmarks", "&Benchmarks", "", false, MainCommand::kNone},
      {"mnuToolsOptions", "&Options", "Ctrl+O", true, MainCommand::kToolsOptions},
      {"mnuViewNavigationItem(0)", "&Back", "Ctrl+B", true, MainCommand::kViewBack},
      {"mnuViewNavigationItem(1)", "&Next", "Ctrl+M", true, MainCommand::kViewNext},
      {"mnuViewNavigationItem(3)", "&Last", "", true, MainCommand::kViewLast},
      {"mnuViewRefresh", "&Refresh", "Ctrl+R", true, MainCommand::kViewRefresh},
      {"mnuHelpContents", "&Contents", "F1", true, MainCommand::kHelpContents},
      {"mnuHelpSearchForHelpOn", "&Search For Help On...", "", true, MainCommand::kHelpSearch},
      {"mnuHelpAbout", "&About ", "", true, MainCommand::kHelpAbout},
  };
  for (const Row& r : rows) {
    const MenuItemSpec* found = nullptr;
    // A plain scan by name. If names repeated, the last match would win. A name that is not found
    // stops the row at the ASSERT before found is read.
    for (const auto& item : mainMenuItems())
      if (std::string(item.name) == r.name) found = &item;
    ASSERT_NE(found, nullptr) << r.name;
    EXPECT_STREQ(found->caption, r.caption) << r.name;
    EXPECT_STREQ(found->shortcut, r.shortcut) << r.name;
    EXPECT_EQ(found->visible, r.visible) << r.name;
    EXPECT_EQ(found->command, r.command) << r.name;
  }
  // No shortcut is given twice.
  std::set<std::string> shortcuts;
  // Shortcuts from the main menus and from the remote and testing menus go into one pool, so a
  // clash between the two tables is caught too. Empty shortcuts are skipped because many items
  // have none, and insert's second member is false on a repeat.
  std::vector<std::string> all;
  for (const auto& item : mainMenuItems()) all.push_back(item.shortcut);
  for (const auto& item : remoteAndTestingMenuItems()) all.push_back(item.shortcut);
  for (const std::string& shortcut : all) {
    if (shortcut.empty()) continue;
    EXPECT_TRUE(shortcuts.insert(shortcut).second) << shortcut;
  }
}

}  // namespace
}  // namespace hvx::desk
