#pragma once
// The main window: cool bar of toolbars, title strip, component tree, page area and shortcuts
// bar, with its menus, and the handlers the pages call back.
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "desk/main/frame_layout.h"
#include "desk/main/main_commands.h"
#include "desk/pages/main_window_services.h"
#include "desk/pages/page_host.h"
#include "desk/pages/snapshot/frm_snapshot.h"

class QAction;
class QLabel;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace hvx::desk {

class CHardwareConfiguration;
namespace remote {
class MainWindowRemote;
class RemoteMode;
class RemoteModeBatchLink;
}  // namespace remote
class CoveredControlGuard;
class IClipboard;
class IProgramStarter;
class ISaveAsDialogs;
class MainWindowTestRuns;
class TestsMenuCommands;
class StandAloneSaver;

class frmMain : public QMainWindow, public IMainWindowHandlers {
  Q_OBJECT
 public:
  // The browser of the page area: the widget placed in the frame and the view it implements.
  using BrowserMaker = std::function<std::pair<QWidget*, IPageView*>(QWidget* parent)>;

  struct Services {
    ISettingsStore* settings = nullptr;
    CHardwareConfiguration* hardware = nullptr;
    IHardwareFacade* pagesHardware = nullptr;
    IHardwareDescription* description = nullptr;
    IProgramStarter* starter = nullptr;
    std::string programFolder;   // build/bin: Pages, ButtonsImage, help
    // Null: a view that shows nothing (tests without a browser).
    BrowserMaker makeBrowser;
    // HalvexCPU's questions asked at load; null answers "no".
    std::function<bool()> supports64BitRegisters;
    std::function<bool()> isWin64;
    // The system tools: runs a Tools or Help command, false when it is not one of theirs.
    std::function<bool(MainCommand)> runTool;
    // The Options dialog on its network-test tab (the network test boxes).
    std::function<void()> openNetcardOptions;
    // Remote mode (null: local mode only). While it is connected, the pages and the summary
    // report ask it for the tested computer's descriptions.
    remote::RemoteMode* remote = nullptr;
  };

  explicit frmMain(Services services, QWidget* parent = nullptr);
  ~frmMain() override;

  // Builds the window: placement, computer name, tree, page history, quick-launch sizing, the
  // first page, the caption, and the processor menu items the machine cannot run.
  void Form_Load();
  // The layout with a tree width (corrected in place).
  void ResizeControls(double& treeWidth);
  bool LoadItemsInTreeView(std::string& strError);
  void UpdateRemoteControls();
  // Tests > Processor: SSSE3 needs two cores of the computer under test, 64-bit registers a
  // 64-bit processor and system here.
  void UpdateProcessorMenu();
  // The remote hooks (menus, toolbar, timers); null in local-only mode.
  remote::MainWindowRemote* remoteHooks() const { return remoteHooks_.get(); }

  // What the tree, the toolbars, the quick-launch pictures and the menus do.
  void runCommand(MainCommand command);
  void tvTreeView_NodeClick(const std::string& key);
  void tbComponents_ButtonClick(const std::string& key);
  void tbMain_ButtonClick(const std::string& key);
  void tbNavigation_ButtonClick(const std::string& key);
  void cmdQuickLaunch_Click(int index);

  // ---- IMainWindowHandlers ----
  void ShowWarning(const std::string& title, const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  void mimgRunTest_onclick() override;
  void mimgSelectAllTests_onclick() override;
  void manchLaunchNetTool_onclick() override;
  void mchkNetcardReadTest_onclick() override;
  void mchkNetcardWriteTest_onclick() override;
  void DisplayComponentSnapshot(const std::string& title, const std::string& imagePath,
                                const std::string& styleSheetPath) override;

  // ---- What other windows and tests read ----
  PageHost& pageHost() { return *host_; }
  // The test runs started from the test pages (Run, Select All, the network boxes).
  MainWindowTestRuns& testRuns() { return *testRuns_; }
  // The Tests and Batch testing menus.
  TestsMenuCommands& testsMenuCommands() { return *testsMenu_; }
  IPageView* pageView() { return view_; }
  QWidget* browserWidget() { return wbBrowser_; }
  QTreeWidget* treeView() { return tvTreeView_; }
  // Whether the tree is a Tab stop now (not while the page covers it).
  bool treeIsTabStop() const;
  QToolBar* toolbar(Toolbar which) const;
  QWidget* coolBar() const { return tbToolbar_; }
  QAction* menuItem(const std::string& name) const;
  QToolButton* quickLaunch(int index) const { return cmdQuickLaunch_.at(index); }
  const FrameGeometry& frameGeometryTwips() const { return geometry_; }
  QRect restoredGeometry() const { return restoredGeometry_; }
  // What a snapshot window needs, the same sources as page 4: the wizard's page 8 makes its
  // frmSnapShot from these.
  frmSnapShot::Services SnapshotWindowServices() const;
  // What the page commands use; tests put their own in place.
  void setPageCommandParts(std::unique_ptr<ISaveAsDialogs> dialogs, std::unique_ptr<IClipboard> clipboard);
  StandAloneSaver& saver() { return *saver_; }
  // Form_Unload's placement save alone (tests).
  void savePlacement();
  // Tests > Processor item `index` (13 "64 Bits Registers", 14 "SSSE3 Operations ") enabled.
  bool processorItemEnabled(int index) const;
  bool mblnTestRunning = false;
  std::string m_strXML;

  // Web site and contact address of the product.
  static constexpr const char* kWebSite = "https://www.halvex.example/";
  static constexpr const char* kContactAddress = "support@halvex.example";

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;   // Form_Unload

 private:
  void buildMenus();
  void buildCoolBar();
  void buildFrame();
  void buildQuickLaunch();
  void SetToolbarBackground(const QBrush& brush);
  void paintRemoteBand();
  void setProcessorItemEnabled(int index, bool enabled);
  FrameEnvironment environment() const;
  void applyGeometry();
  void startOutsideProgram(int toolId);
  void runLauncher(int toolId);
  void showHelp(MainCommand command);
  void notImplemented();
  void runRemoteCommand(MainCommand command);
  // The page commands of the Edit and File menus.
  void runPageCommand(MainCommand command);

  Services services_;
  std::unique_ptr<StandAloneSaver> saver_;
  std::unique_ptr<ISaveAsDialogs> saveDialogs_;
  std::unique_ptr<IClipboard> clipboard_;
  std::unique_ptr<PageHost> host_;
  std::unique_ptr<MainWindowTestRuns> testRuns_;
  // The batch windows' route to the tested computer; outlives them.
  std::unique_ptr<remote::RemoteModeBatchLink> batchLink_;
  std::unique_ptr<TestsMenuCommands> testsMenu_;
  std::unique_ptr<remote::MainWindowRemote> remoteHooks_;
  IPageView* view_ = nullptr;
  std::unique_ptr<IPageView> ownedView_;

  QWidget* central_ = nullptr;
  QWidget* tbToolbar_ = nullptr;
  std::map<Toolbar, QToolBar*> toolbars_;
  QWidget* picTitles_ = nullptr;
  std::array<QLabel*, 2> lblTitle_{};
  QTreeWidget* tvTreeView_ = nullptr;
  // The page container covers the tree in this layout: no Tab stop then.
  CoveredControlGuard* treeGuard_ = nullptr;
  QWidget* fraContainer_ = nullptr;
  QWidget* fraBrowser_ = nullptr;
  QWidget* wbBrowser_ = nullptr;
  QWidget* wbBrowserSave_ = nullptr;
  QWidget* imgSplitter_ = nullptr;
  QWidget* picSplitter_ = nullptr;
  QLabel* lblShortcutsBar_ = nullptr;
  std::array<QToolButton*, kQuickLaunchCount> cmdQuickLaunch_{};
  QTimer* timerServerRequest_ = nullptr;
  QTimer* timerStatusRequest_ = nullptr;
  QTimer* timerAction_ = nullptr;
  std::map<std::string, QAction*> menuItems_;

  void rememberRestoredGeometry();

  FrameGeometry geometry_;
  bool loaded_ = false;
  // The size and place the window returns to from maximised, kept by the window itself so a
  // maximised window saves it whatever the window manager reports.
  QRect restoredGeometry_;
};

}  // namespace hvx::desk
