/*
 * Builds the main window and routes its commands. The constructor builds menus, the quick-launch
 * bar, the frame of title strip, tree and page container, and the cool bar of toolbars, in that
 * order. It then wires the page host, the save and copy helpers, the test runs, the Tests menu
 * and, only when remote mode is given, the remote hooks. Form_Load must follow construction: it
 * restores the placement, reads the configuration, fills the tree and does the first layout.
 * Layouts are computed in twips by desk::ResizeControls and turned into pixels by applyGeometry.
 * Every menu item, toolbar button and quick-launch button ends in runCommand or in the Tests menu,
 * page host or remote hooks.
 */
#include "desk/main/frm_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QScreen>
#include <QWindow>
#include <cmath>

#include "desk/main/bas_tools.h"
#include "desk/main/bas_tools_qt.h"
#include "desk/main/global_settings.h"
#include "desk/main/hardware_configuration.h"
#include "desk/main/icon_factory.h"
#include "desk/main/keyboard_reach.h"
#include "desk/main/session_log.h"
#include "desk/main/settings_store.h"
#include "desk/main/tool_launchers.h"
#include "desk/main/tree_keys.h"
#include "desk/pages/commands/page_commands.h"
#include "desk/pages/commands/qt_clipboard.h"
#include "desk/pages/commands/save_as.h"
#include "desk/pages/snapshot/snapshot_report.h"
#include "desk/remote/main_window_remote.h"
#include "desk/remote/remote_mode.h"
#include "desk/remote/remote_mode_batch_link.h"
#include "desk/testrun/launch/main_window_test_runs.h"
#include "desk/testrun/menus/tests_menu.h"
#include "platform/paths.h"
#include "runtime/error.h"
#include "testlib/windows/keyboard_button.h"

namespace hvx::desk {
namespace {

// Three fixed colours: the window and title strip, the other cool-bar bands, and the remote band
// with its white captions.
const QColor kWindowColour(236, 233, 214);
const QColor kCoolBarColour(234, 233, 214);
const QColor kRemoteBandColour(21, 55, 98);

// Rounds to the nearest pixel at 15 twips per pixel, so 2000 twips gives 133.33, which becomes 133
// pixels.
int toPixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
// The reverse conversion, with no rounding: a 40-pixel button becomes 600 twips.
double toTwips(int pixels) { return static_cast<double>(pixels) * kTwipsPerPixel; }

void setGeometryTwips(QWidget* widget, const TwipRect& r) {
  if (widget == nullptr) return;
  // Width and height are clamped at 0. Left and top pass through as they are, so a rectangle can
  // still sit partly off its parent.
  widget->setGeometry(toPixels(r.left), toPixels(r.top), std::max(0, toPixels(r.width)), std::max(0, toPixels(r.height)));
}

// The palette colour is only painted when the widget fills its own background, so both steps are
// needed.
void paintBackground(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace

frmMain::frmMain(Services services, QWidget* parent) : QMainWindow(parent), services_(std::move(services)) {
  setObjectName(QStringLiteral("frmMain"));
  paintBackground(this, kWindowColour);
  central_ = new QWidget(this);
  central_->setObjectName(QStringLiteral("frmMainClient"));
  paintBackground(central_, kWindowColour);
  setCentralWidget(central_);

  buildMenus();
  buildQuickLaunch();   // drawn on the window's own surface, beneath everything else
  buildFrame();
  buildCoolBar();

  // The page area: the host owns the document, the view shows it.
  MainWindowServices pageServices;
  pageServices.hardware = services_.pagesHardware;
  pageServices.settings = services_.settings;
  pageServices.description = services_.description;
  pageServices.remote = services_.remote;
  pageServices.handlers = this;
  if (services_.makeBrowser) {
    // The factory may return one object as both the widget and the view. It is given fraBrowser_
    // as its parent.
    auto [widget, view] = services_.makeBrowser(fraBrowser_);
    wbBrowser_ = widget;
    view_ = view;
  }
  // With no factory, or with a factory that returns no view, this window owns a NullPageView and
  // shows a plain white widget in its place.
  if (view_ == nullptr) {
    ownedView_ = std::make_unique<NullPageView>(true);
    view_ = ownedView_.get();
    wbBrowser_ = new QWidget(fraBrowser_);
    paintBackground(wbBrowser_, Qt::white);
  }
  wbBrowser_->setObjectName(QStringLiteral("wbBrowser"));
  // The page area gets the page title's words as its accessible name, trimmed of the leading
  // space: "Detailed Information".
  wbBrowser_->setAccessibleName(lblTitle_[1]->text().trimmed());
  // The browser widget is reparented to fraBrowser_ whatever parent the factory gave it, so the
  // layout always places it inside the frame.
  wbBrowser_->setParent(fraBrowser_);
  // Pages are looked up in the "Pages" folder under the program folder. The saver is then given
  // that same folder through pagesFolder().
  host_ = std::make_unique<PageHost>(platform::joinPath(services_.programFolder, "Pages"), pageServices, view_);
  saver_ = std::make_unique<StandAloneSaver>(host_->pagesFolder(), standAloneTempPath(), central_);
  saveDialogs_ = std::make_unique<QtSaveAsDialogs>(this);
  clipboard_ = std::make_unique<QtClipboard>();

  // Test runs from the test pages.
  MainWindowTestRuns::Services runs;
  runs.host = host_.get();
  runs.settings = services_.settings;
  runs.handlers = this;
  runs.owner = this;
  // The runs object and Form_Load share this window's mblnTestRunning flag through this pointer.
  runs.running = &mblnTestRunning;
  runs.runOptions.window.programFolder = services_.programFolder;
  runs.remote = services_.remote;
  runs.runOptions.window.remote = services_.remote;
  // The lambda checks openNetcardOptions when it is called, so an empty service does nothing
  // instead of throwing.
  runs.openNetcardOptions = [this] {
    if (services_.openNetcardOptions) services_.openNetcardOptions();
  };
  testRuns_ = std::make_unique<MainWindowTestRuns>(std::move(runs));
  TestsMenuCommands::Services menu;
  menu.host = host_.get();
  menu.runs = testRuns_.get();
  menu.hardware = services_.pagesHardware;
  menu.owner = this;
  menu.programFolder = services_.programFolder;
  menu.manual.runOptions.window.programFolder = services_.programFolder;
  menu.batch.runOptions.window.programFolder = services_.programFolder;
  // While connected a batch, and a manual window's test where the test request can carry it,
  // goes to the tested computer (whose facts the windows then show) and its test window
  // follows the run.
  if (services_.remote != nullptr) {
    // The batch link is made only when remote mode is given. Without it, the batch and manual
    // entries keep their local settings.
    batchLink_ = std::make_unique<remote::RemoteModeBatchLink>(*services_.remote);
    menu.batch.remote = batchLink_.get();
    menu.batch.runOptions.window.remote = services_.remote;
    menu.manual.remote = services_.remote;
    menu.manual.runOptions.window.remote = services_.remote;
  }
  testsMenu_ = std::make_unique<TestsMenuCommands>(std::move(menu));

  // Stacking, top first: cool bar, save browser, page container, tree, title strip.
  picTitles_->raise();
  tvTreeView_->raise();
  fraContainer_->raise();
  wbBrowserSave_->raise();
  tbToolbar_->raise();

  // Timers of remote mode; their handlers come with remote mode.
  timerServerRequest_ = new QTimer(this);
  timerServerRequest_->setObjectName(QStringLiteral("timerServerRequest"));
  timerServerRequest_->setInterval(100);
  timerServerRequest_->setSingleShot(true);
  timerStatusRequest_ = new QTimer(this);
  timerStatusRequest_->setObjectName(QStringLiteral("timerStatusRequest"));
  timerStatusRequest_->setInterval(60000);
  timerAction_ = new QTimer(this);
  timerAction_->setObjectName(QStringLiteral("timerAction"));
  timerAction_->setInterval(1000);
  timerAction_->setSingleShot(true);
  // Without remote mode, remoteHooks_ stays empty. UpdateRemoteControls then sets the local
  // caption, and the remote commands do nothing.
  if (services_.remote != nullptr) {
    remote::MainWindowRemoteControls controls;
    controls.window = this;
    controls.tbRemote = toolbars_.at(Toolbar::kRemote);
    controls.tvTreeView = tvTreeView_;
    controls.timerServerRequest = timerServerRequest_;
    controls.timerStatusRequest = timerStatusRequest_;
    controls.timerAction = timerAction_;
    controls.m_strXML = &m_strXML;
    controls.updateProcessorMenu = [this] { UpdateProcessorMenu(); };
    // The remote hooks get an empty name when no hardware configuration was given.
    controls.computerName = [this] { return services_.hardware != nullptr ? services_.hardware->ComputerName() : ""; };
    remoteHooks_ = std::make_unique<remote::MainWindowRemote>(*services_.remote, std::move(controls));
  }
}

// The remote hooks hold pointers to this window's toolbar, tree and timers. They are dropped
// first, explicitly, rather than in member order.
frmMain::~frmMain() {
  remoteHooks_.reset();
  // The host drops its document before the view that shows it goes away.
  host_.reset();
}

// ---------------------------------------------------------------------------------------------
// Building the window

void frmMain::buildMenus() {
  // Menus are kept by their path, such as "&Computer" or "Tool&s/&Links", so that later items and
  // submenus can find them.
  std::map<std::string, QMenu*> menus;
  for (const std::string& title : menuBarMenus()) {
    QMenu* menu = menuBar()->addMenu(QString::fromStdString(title));
    menus[title] = menu;
    // The Reports menu is there, hidden and empty.
    if (title == "Re&ports") menu->menuAction()->setVisible(false);
  }
  // A submenu path "Tool&s/&Links" is made on its first item.
  auto menuOf = [&](const std::string& path, bool separatorBefore) -> QMenu* {
    // An existing menu only gets the separator asked for. A new submenu's parent is the path
    // before the last slash, and it must already be in the map, or at() throws std::out_of_range.
    auto found = menus.find(path);
    if (found != menus.end()) {
      if (separatorBefore) found->second->addSeparator();
      return found->second;
    }
    // Only one level is made per call. For "Tool&s/&Links", "&Links" is added under "Tool&s", and
    // the separator, when asked for, goes in "Tool&s" before it.
    const auto slash = path.rfind('/');
    QMenu* parentMenu = menus.at(path.substr(0, slash));
    if (separatorBefore) parentMenu->addSeparator();
    QMenu* sub = parentMenu->addMenu(QString::fromStdString(path.substr(slash + 1)));
    menus[path] = sub;
    return sub;
  };
  for (const MenuItemSpec& item : mainMenuItems()) {
    const std::string path = item.menu;
    // For a submenu's first item, the separator belongs in the parent menu, before the submenu
    // entry. Otherwise it goes inside the menu, before the item.
    const bool submenuIsNew = path.find('/') != std::string::npos && menus.count(path) == 0;
    QMenu* menu = menuOf(path, submenuIsNew && item.separatorBefore);
    if (item.separatorBefore && !submenuIsNew) menu->addSeparator();
    QAction* action = menu->addAction(QString::fromUtf8(item.caption));
    action->setObjectName(QString::fromUtf8(item.name));
    // The shortcut must be a non-null string. An empty string means no shortcut.
    if (*item.shortcut) action->setShortcut(QKeySequence(QString::fromUtf8(item.shortcut)));
    action->setVisible(item.visible);
    // Every checkable item starts out checked.
    if (item.checkable) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    const MainCommand command = item.command;
    // An item whose command is kNone gets no handler at all.
    if (command != MainCommand::kNone) connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    // Items are kept by control name. A repeated name replaces the earlier entry, and that action
    // stays in the menu.
    menuItems_[item.name] = action;
  }
  // Computer > Components carries the component toolbars' buttons, which take no keyboard
  // focus: each item opens the page its button opens (some pages, such as SCSI's, no other
  // menu or tree node opens). Items are kept as "mnuComputerComponent(<button key>)".
  menus.at("&Computer")->addSeparator();
  // The submenu is always appended at the end of Computer, after its items, with a separator
  // before it.
  QMenu* components = menus.at("&Computer")->addMenu(QStringLiteral("Co&mponents"));
  components->menuAction()->setObjectName(QStringLiteral("mnuComputerComponents"));
  menuItems_["mnuComputerComponents"] = components->menuAction();
  for (const ToolbarButtonSpec& spec : toolbarButtons()) {
    // Only the two component toolbars' buttons are mirrored here. Each goes through the same
    // handler as its toolbar button.
    if (spec.toolbar != Toolbar::kComponents && spec.toolbar != Toolbar::kComponentsPeriferic) continue;
    QAction* action = components->addAction(QString::fromUtf8(spec.caption));
    const std::string key = spec.key;
    connect(action, &QAction::triggered, this, [this, key] { tbComponents_ButtonClick(key); });
    menuItems_["mnuComputerComponent(" + key + ")"] = action;
  }

  // The Tests menu's kinds and their tests. Items are kept by control name and index
  // ("mnuTestsProcessor(13)").
  QMenu* tests = menus.at("&Tests");
  // Each entry in testsMenu() becomes either a plain Tests item or a submenu, chosen by whether it
  // names a control.
  for (const TestsMenuSpec& kind : testsMenu()) {
    const std::string itemName = "mnuTestsItem(" + std::to_string(kind.itemIndex) + ")";
    // An empty control name gives a plain item. It calls mnuTestsItem_Click with the entry's own
    // itemIndex, not its position in the menu.
    if (*kind.control == '\0') {
      QAction* action = tests->addAction(QString::fromUtf8(kind.caption));
      action->setVisible(kind.visible);
      const int index = kind.itemIndex;
      connect(action, &QAction::triggered, this, [this, index] { testsMenu_->mnuTestsItem_Click(index); });
      menuItems_[itemName] = action;
      continue;
    }
    QMenu* sub = tests->addMenu(QString::fromUtf8(kind.caption));
    menuItems_[itemName] = sub->menuAction();
    // The submenu opens with "Run All Tests", then "Select Test", or "Select Tests" when there are
    // two or more tests, then a separator marked by nullptr, then the tests.
    std::vector<const char*> captions = {"&Run All Tests", kind.tests.size() > 1 ? "&Select Tests" : "&Select Test", nullptr};
    captions.insert(captions.end(), kind.tests.begin(), kind.tests.end());
    // Indexes count the separator, so the first test of control "mnuTestsProcessor" is kept as
    // "mnuTestsProcessor(3)". The separator is kept under its index too, but has no handler.
    for (size_t index = 0; index < captions.size(); ++index) {
      QAction* action = captions[index] == nullptr ? sub->addSeparator() : sub->addAction(QString::fromUtf8(captions[index]));
      const std::string control = kind.control;
      const int item = static_cast<int>(index);
      if (captions[index] != nullptr)
        connect(action, &QAction::triggered, this, [this, control, item] { testsMenu_->Click(control, item); });
      menuItems_[std::string(kind.control) + "(" + std::to_string(index) + ")"] = action;
    }
  }

  // Remote mode, the session log, manual and batch testing.
  for (const RemoteAndTestingMenuItemSpec& item : remoteAndTestingMenuItems()) {
    const std::string path = item.menu;
    const bool submenuIsNew = path.find('/') != std::string::npos && menus.count(path) == 0;
    QMenu* menu = menuOf(path, submenuIsNew && item.separatorBefore);
    if (item.separatorBefore && !submenuIsNew) menu->addSeparator();
    QAction* action = menu->addAction(QString::fromUtf8(item.caption));
    if (*item.shortcut) action->setShortcut(QKeySequence(QString::fromUtf8(item.shortcut)));
    // Items that TestsMenuItemOf recognises go straight to the Tests menu. They get no object name
    // and are not kept in menuItems_, so menuItem() cannot find them.
    if (const std::optional<TestsMenuItem> testsItem = TestsMenuItemOf(item.menu, item.caption)) {
      connect(action, &QAction::triggered, this, [this, testsItem] { testsMenu_->Click(*testsItem); });
    } else {
      action->setObjectName(QString::fromUtf8(item.name));
      const MainCommand command = item.command;
      connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
      menuItems_[item.name] = action;
    }
  }
}

void frmMain::buildCoolBar() {
  // One container holds every band. Its rows are vertical layouts of horizontal rows, and
  // applyGeometry places it in pixels, outside the twip layout.
  tbToolbar_ = new QWidget(central_);
  tbToolbar_->setObjectName(QStringLiteral("tbToolbar"));
  paintBackground(tbToolbar_, kCoolBarColour);
  // The toolbars draw no panel of their own: their background is the brush they are given
  // (the pattern, or the remote band's colour).
  tbToolbar_->setStyleSheet(QStringLiteral("QToolBar { border: none; background: transparent; }"
                                           "QToolBar#tbRemote QToolButton { color: white; }"));
  auto* rows = new QVBoxLayout(tbToolbar_);
  rows->setContentsMargins(2, 2, 2, 2);
  rows->setSpacing(2);
  QHBoxLayout* row = nullptr;
  // Object names of the toolbars. names.at() throws for a toolbar that is not listed here.
  static const std::map<Toolbar, const char*> names = {
      {Toolbar::kMain, "tbMain"},           {Toolbar::kNavigation, "tbNavigation"},
      {Toolbar::kBatch, "tbBatch"},         {Toolbar::kRemote, "tbRemote"},
      {Toolbar::kComponents, "tbComponents"}, {Toolbar::kComponentsPeriferic, "tbComponentsPeriferic"}};
  bool firstBand = true;
  for (const BandSpec& band : coolBarBands()) {
    // A new row starts at the first band and at every band marked newRow. The row before it gets a
    // trailing stretch, so its bands pack to the left.
    if (row == nullptr || band.newRow) {
      if (row != nullptr) row->addStretch(1);
      row = new QHBoxLayout;
      row->setSpacing(2);
      rows->addLayout(row);
    }
    // A band: a frame with the band's colour, holding its toolbar.
    auto* frame = new QFrame(tbToolbar_);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    // The remote band is always dark. Otherwise only the first band gets the window colour, and
    // all later bands get the cool-bar colour.
    paintBackground(frame, band.toolbar == Toolbar::kRemote ? kRemoteBandColour
                           : firstBand                       ? kWindowColour
                                                             : kCoolBarColour);
    firstBand = false;
    frame->setMinimumWidth(toPixels(band.minWidth));
    frame->setMinimumHeight(toPixels(kBandMinHeight));
    auto* inner = new QHBoxLayout(frame);
    inner->setContentsMargins(8, 2, 2, 2);
    auto* bar = new QToolBar(frame);
    bar->setObjectName(QString::fromUtf8(names.at(band.toolbar)));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(32, 32));
    bar->setMovable(false);
    bar->setFloatable(false);
    inner->addWidget(bar);
    // The toolbar's overflow mark is a button on the tree a screen reader walks, even while hidden
    // (a band is never narrower than its buttons).
    if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
      more->setAccessibleName(QStringLiteral("More buttons"));
    toolbars_[band.toolbar] = bar;
    // The band's width is used as a stretch factor within its row.
    row->addWidget(frame, band.width);
  }
  if (row != nullptr) row->addStretch(1);

  for (const ToolbarButtonSpec& spec : toolbarButtons()) {
    // Every button's toolbar must have a band, or at() throws. An image number of 0 means a
    // caption with no icon, and any other number looks up the icon by the button's key.
    QToolBar* bar = toolbars_.at(spec.toolbar);
    QAction* action = spec.image != 0 ? bar->addAction(componentIcon(QString::fromUtf8(spec.key)), QString::fromUtf8(spec.caption))
                                      : bar->addAction(QString::fromUtf8(spec.caption));
    action->setObjectName(QString::fromUtf8(spec.key));
    action->setToolTip(QString::fromUtf8(spec.caption));
    const std::string key = spec.key;
    switch (spec.toolbar) {
      case Toolbar::kMain:
        connect(action, &QAction::triggered, this, [this, key] { tbMain_ButtonClick(key); });
        break;
      case Toolbar::kNavigation:
        connect(action, &QAction::triggered, this, [this, key] { tbNavigation_ButtonClick(key); });
        break;
      case Toolbar::kComponents:
      case Toolbar::kComponentsPeriferic:
        connect(action, &QAction::triggered, this, [this, key] { tbComponents_ButtonClick(key); });
        break;
      case Toolbar::kBatch:
      // Batch and remote buttons carry their command in their specification, while the other
      // toolbars map the key to a command when clicked.
      case Toolbar::kRemote: {
        const MainCommand command = spec.command;
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        break;
      }
    }
  }
  // A band is never narrower than its buttons, so none of them hides behind an overflow mark.
  for (const BandSpec& band : coolBarBands()) {
    QToolBar* bar = toolbars_.at(band.toolbar);
    QWidget* frame = bar->parentWidget();
    // The band grows to the toolbar's preferred width plus 12 pixels, which leaves room for the
    // inner layout's 8-pixel left and 2-pixel right margins.
    frame->setMinimumWidth(std::max(toPixels(band.minWidth), bar->sizeHint().width() + 12));
  }
  // The remote palette is set here and again in Form_Load, after the pattern brush has been given
  // to all toolbars.
  paintRemoteBand();
}

void frmMain::paintRemoteBand() {
  // The remote band keeps its own dark colour, with light captions.
  QToolBar* bar = toolbars_.at(Toolbar::kRemote);
  QPalette remote = bar->palette();
  remote.setColor(QPalette::Window, kRemoteBandColour);
  remote.setColor(QPalette::ButtonText, Qt::white);
  remote.setColor(QPalette::WindowText, Qt::white);
  bar->setPalette(remote);
  bar->setAutoFillBackground(true);
}

void frmMain::buildFrame() {
  picTitles_ = new QWidget(central_);
  picTitles_->setObjectName(QStringLiteral("picTitles"));
  paintBackground(picTitles_, kWindowColour);
  // The leading spaces are part of the captions as they show. The accessible names are trimmed of
  // them.
  const char* captions[2] = {" Your Computer", " Detailed Information"};
  for (int i = 0; i < 2; ++i) {
    auto* label = new QLabel(QString::fromUtf8(captions[i]), picTitles_);
    label->setObjectName(QStringLiteral("lblTitle%1").arg(i));
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setAutoFillBackground(true);
    lblTitle_[i] = label;
  }
  // Only the page title shows; the tree's label is hidden but still placed by applyGeometry.
  lblTitle_[0]->hide();

  tvTreeView_ = new QTreeWidget(central_);
  tvTreeView_->setObjectName(QStringLiteral("tvTreeView"));
  tvTreeView_->setHeaderHidden(true);
  // The titles above the tree and the page name them for a screen reader too (the tree's own
  // title is hidden).
  tvTreeView_->setAccessibleName(QString::fromUtf8(captions[0]).trimmed());
  tvTreeView_->setIconSize(QSize(16, 16));
  // Each tree item holds its node key in Qt::UserRole (set in LoadItemsInTreeView). A click or
  // Return passes that key on.
  openTreeItemsByClickAndReturn(tvTreeView_, [this](QTreeWidgetItem* item) {
    tvTreeView_NodeClick(item->data(0, Qt::UserRole).toString().toStdString());
  });
  // The guard gets the tree's focus policy as it is at construction, and applyGeometry updates it
  // after each layout.
  treeGuard_ = new CoveredControlGuard(tvTreeView_, tvTreeView_->focusPolicy());

  fraContainer_ = new QWidget(central_);
  fraContainer_->setObjectName(QStringLiteral("fraContainer"));
  fraBrowser_ = new QWidget(fraContainer_);
  fraBrowser_->setObjectName(QStringLiteral("fraBrowser"));
  wbBrowserSave_ = new QWidget(central_);
  wbBrowserSave_->setObjectName(QStringLiteral("wbBrowserSave"));
  imgSplitter_ = new QWidget(central_);
  imgSplitter_->setObjectName(QStringLiteral("imgSplitter"));
  // The splitter image stays hidden, but its geometry is still set on each layout. picSplitter is
  // never placed here.
  imgSplitter_->hide();
  picSplitter_ = new QWidget(central_);
  picSplitter_->setObjectName(QStringLiteral("picSplitter"));
  picSplitter_->hide();
}

void frmMain::buildQuickLaunch() {
  lblShortcutsBar_ = new QLabel(central_);
  lblShortcutsBar_->setObjectName(QStringLiteral("lblShortcutsBar"));
  lblShortcutsBar_->setFrameStyle(QFrame::Box | QFrame::Plain);
  paintBackground(lblShortcutsBar_, kWindowColour);
  // keys and tips are parallel arrays of kQuickLaunchCount entries. Button i uses the icon
  // keys[i], the tip tips[i] and command index i.
  static const char* keys[kQuickLaunchCount] = {"Help", "Save", "PC", "BATCHFULL", "BATCHQUICK",
                                                "BATCHOPEN", "BATCHNEW", "Print", "Exit"};
  static const char* tips[kQuickLaunchCount] = {"Help",        "Save as",    "Computer Information",
                                                "Full testing", "Quick testing", "Open batch file",
                                                "New batch file", "Print",   "Exit"};
  for (int i = 0; i < kQuickLaunchCount; ++i) {
    auto* button = new QToolButton(central_);
    button->setObjectName(QStringLiteral("cmdQuickLaunch%1").arg(i));
    button->setIcon(componentIcon(QString::fromUtf8(keys[i]), 32));
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    button->setToolTip(QString::fromUtf8(tips[i]));
    // A picture alone names nothing: a screen reader reads the button by its tip's words, and
    // the keyboard reaches and presses it as the mouse does.
    hvxtest::windows::makeKeyboardButton(button, QString::fromUtf8(tips[i]));
    // Each button starts at 40 by 40 pixels. That size is stored in twips (600 by 600) so
    // SizeQuickLaunchPictures can equalise the buttons later.
    button->resize(40, 40);
    connect(button, &QToolButton::clicked, this, [this, i] { cmdQuickLaunch_Click(i); });
    cmdQuickLaunch_[i] = button;
    geometry_.quickLaunch[i].width = toTwips(button->width());
    geometry_.quickLaunch[i].height = toTwips(button->height());
  }
  // The bar is lowered below the buttons on creation, and applyGeometry raises the buttons again
  // on every layout.
  lblShortcutsBar_->lower();
}

void frmMain::SetToolbarBackground(const QBrush& brush) {
  // The toolbars share one class, so all of them get the pattern.
  SetWindowClassBrush(toolbars_.at(Toolbar::kNavigation), brush, 1);
}

// ---------------------------------------------------------------------------------------------
// Loading and layout

void frmMain::Form_Load() {
  // 1. Pattern of the toolbars.
  SetToolbarBackground(QBrush(toolbarBackgroundTile()));
  // The remote band's own palette is put back after the shared pattern has been applied to every
  // toolbar.
  paintRemoteBand();
  // 2. No run in progress; SSSE3 item enabled until the core count says otherwise.
  mblnTestRunning = false;
  // Items are found by name, "mnuTestsProcessor(14)", and a name that is missing is skipped.
  setProcessorItemEnabled(14, true);
  // 3. The test pages' box tables are the page host's own.
  // 4. Restored placement from the settings; the window opens maximised.
  WindowPlacement placement;
  // Without a settings store, the default WindowPlacement is used. The converted size is at least
  // 1 pixel each way, so the rectangle stays valid for savePlacement.
  if (services_.settings != nullptr) placement = LoadMainWindowPlacement(*services_.settings);
  restoredGeometry_ = QRect(toPixels(placement.left), toPixels(placement.top), std::max(1, toPixels(placement.width)),
                            std::max(1, toPixels(placement.height)));
  // The restored rectangle is set before maximising, so un-maximising returns to the saved
  // placement.
  setGeometry(restoredGeometry_);
  setWindowState(windowState() | Qt::WindowMaximized);
  // 5. The computer's name.
  if (services_.hardware != nullptr) {
    std::string error;
    bool ok = false;
    ErrorInfo info;
    try {
      ok = services_.hardware->ReadConfiguration(error);
      // A false return with no exception shows the error box with number 0 and an empty
      // description.
      if (!ok) info = {0, ""};
    } catch (const std::exception& e) {
      info = errorInfoOf(e);
    }
    if (!ok) {
      std::string title = "Error";
      ShowErrorMessage(title, "frmMain", "Form_Load", info.description, info.number);
    }
  }
  // 6. The component tree.
  std::string treeError;
  // On an exception, LoadItemsInTreeView shows its own box. This second box then follows with no
  // text.
  if (!LoadItemsInTreeView(treeError)) {
    std::string title = "Error";
    ShowErrorMessage(title, "frmMain", "Form_Load", "", 0);
  }
  // 7. Bold titles.
  for (QLabel* label : lblTitle_) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  // 8. History: page 0 alone.
  host_->ResetHistory();
  // 9. Quick-launch pictures all as large as the largest; the bar fits them.
  SizeQuickLaunchPictures(geometry_);
  // The buttons take the equalised twip size back in pixels, for example 600 twips as 40 pixels.
  for (int i = 0; i < kQuickLaunchCount; ++i)
    cmdQuickLaunch_[i]->resize(toPixels(geometry_.quickLaunch[i].width), toPixels(geometry_.quickLaunch[i].height));
  // loaded_ is set before the first layout, so resizeEvent lays the window out from here on, and
  // rememberRestoredGeometry starts recording.
  loaded_ = true;
  // A width of 0 is below 1000, so it becomes 2000, capped at the window width minus 2000. A
  // 12000-twip window keeps 2000; a 3000-twip window gets 1000.
  double treeWidth = 0;
  ResizeControls(treeWidth);
  // 10. The first page.
  host_->NavigateToPage();
  // 11. Caption, remote toolbar and the tree's root.
  UpdateRemoteControls();
  // 12-13. The processor items the computer cannot run.
  UpdateProcessorMenu();
}

void frmMain::UpdateProcessorMenu() {
  // A missing hardware configuration or a throwing count leaves 0 cores, which disables item 14.
  int32_t cores = 0;
  try {
    if (services_.hardware != nullptr) services_.hardware->GetCoresCount(cores);
  } catch (const std::exception&) {
    cores = 0;
  }
  setProcessorItemEnabled(14, cores >= 2);
  // 13. 64-bit registers need a 64-bit processor and system.
  auto ask = [](const std::function<bool()>& question) {
    try {
      return question ? question() : false;
    } catch (const std::exception&) {
      return false;
    }
  };
  const bool has64 = ask(services_.supports64BitRegisters);
  const bool win64 = ask(services_.isWin64);
  setProcessorItemEnabled(13, has64 && win64);
}

bool frmMain::processorItemEnabled(int index) const {
  // An item that is missing counts as disabled.
  const QAction* action = menuItem("mnuTestsProcessor(" + std::to_string(index) + ")");
  return action != nullptr && action->isEnabled();
}

void frmMain::setProcessorItemEnabled(int index, bool enabled) {
  if (QAction* action = menuItem("mnuTestsProcessor(" + std::to_string(index) + ")")) action->setEnabled(enabled);
}

FrameEnvironment frmMain::environment() const {
  FrameEnvironment env;
  // The outer width includes the window frame, while the inner sizes are the central widget's. All
  // are converted to twips for desk::ResizeControls.
  env.windowWidth = toTwips(frameGeometry().width());
  env.innerWidth = toTwips(central_->width());
  env.innerHeight = toTwips(central_->height());
  // isVisibleTo(this) reads the cool bar's own shown flag even while the window is hidden. The bar
  // counts only if View > Toolbar is also checked. Both View items must exist, or at() throws.
  env.coolBarVisible = tbToolbar_->isVisibleTo(const_cast<frmMain*>(this)) && menuItems_.at("mnuViewToolbar")->isChecked();
  env.coolBarHeight = toTwips(tbToolbar_->sizeHint().height());
  env.shortcutsBarChecked = menuItems_.at("mnuViewShortcutsBar")->isChecked();
  return env;
}

void frmMain::ResizeControls(double& treeWidth) {
  const FrameEnvironment env = environment();
  // treeWidth is corrected in place and reaches geometry_.splitter.left, which the View switches
  // pass back in.
  desk::ResizeControls(treeWidth, env, geometry_);
  applyGeometry();
}

void frmMain::applyGeometry() {
  // The cool bar spans the window's top edge.
  tbToolbar_->setGeometry(0, 0, central_->width(), tbToolbar_->sizeHint().height());
  setGeometryTwips(picTitles_, geometry_.titleStrip);
  TwipRect label = geometry_.titlePage;
  // The title labels sit 30 twips inside the strip and are 60 twips shorter. With the strip's 375
  // twips, that gives 315 twips, or 21 pixels.
  label.top = 30;
  label.height = std::max(0.0, geometry_.titleStrip.height - 60);
  setGeometryTwips(lblTitle_[1], label);
  TwipRect treeLabel = geometry_.titleTree;
  treeLabel.top = 30;
  treeLabel.height = label.height;
  setGeometryTwips(lblTitle_[0], treeLabel);
  setGeometryTwips(tvTreeView_, geometry_.tree);
  setGeometryTwips(fraContainer_, geometry_.container);
  setGeometryTwips(fraBrowser_, geometry_.browserFrame);
  setGeometryTwips(wbBrowser_, geometry_.browser);
  setGeometryTwips(wbBrowserSave_, geometry_.browserSave);
  setGeometryTwips(imgSplitter_, geometry_.splitter);
  setGeometryTwips(lblShortcutsBar_, geometry_.shortcutsBar);
  lblShortcutsBar_->setVisible(geometry_.shortcutsBar.visible);
  for (int i = 0; i < kQuickLaunchCount; ++i) {
    setGeometryTwips(cmdQuickLaunch_[i], geometry_.quickLaunch[i]);
    cmdQuickLaunch_[i]->setVisible(geometry_.quickLaunch[i].visible);
    // The buttons are raised on every layout so that they stay above the shortcuts bar label.
    cmdQuickLaunch_[i]->raise();
  }
  treeGuard_->update();
}

bool frmMain::treeIsTabStop() const { return (tvTreeView_->focusPolicy() & Qt::TabFocus) != 0; }

void frmMain::rememberRestoredGeometry() {
  // Only a normal, visible window after Form_Load is recorded. restoredGeometry_ therefore keeps
  // the last normal rectangle while the window is maximised, minimised or full screen.
  if (!loaded_ || !isVisible()) return;
  if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return;
  restoredGeometry_ = geometry();
}

void frmMain::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  rememberRestoredGeometry();
}

void frmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only a maximised window is checked.
  if (!isMaximized()) return;
  // Without a window manager nobody maximises the window: fill the screen once it is shown,
  // keeping the restored size for the next start.
  QTimer::singleShot(700, this, [this] {
    // After 700 ms, a window still under nine tenths of the available area in either direction is
    // set to that area. For a 1920 by 1040 area, the limits are 1728 by 936. The state stays
    // maximised, so restoredGeometry_ is not overwritten.
    if (!isMaximized() || screen() == nullptr) return;
    const QRect available = screen()->availableGeometry();
    if (frameGeometry().width() < available.width() * 9 / 10 || frameGeometry().height() < available.height() * 9 / 10)
      setGeometry(available);
  });
}

void frmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  rememberRestoredGeometry();
  // Form_Resize: nothing while minimised; otherwise a fresh layout with the default tree width.
  if (!loaded_ || isMinimized()) return;
  double treeWidth = 0;
  ResizeControls(treeWidth);
}

bool frmMain::LoadItemsInTreeView(std::string& /*strError*/) {
  try {
    // Nodes are made in the order componentTreeNodes() gives them. A parent must come before its
    // children, or RuntimeError is thrown, and the tree is left as far as it got.
    tvTreeView_->clear();
    std::map<std::string, QTreeWidgetItem*> nodes;
    const std::string computerName = services_.hardware != nullptr ? services_.hardware->ComputerName() : "";
    for (const TreeNodeSpec& spec : componentTreeNodes()) {
      QTreeWidgetItem* item = nullptr;
      if (*spec.parent == '\0') {
        item = new QTreeWidgetItem(tvTreeView_);
      } else {
        auto parent = nodes.find(spec.parent);
        if (parent == nodes.end()) throw RuntimeError(kErrInvalidCall);
        item = new QTreeWidgetItem(parent->second);
      }
      std::string text = spec.text;
      // Only node "N0" gets the computer's name appended to its text.
      if (std::string(spec.key) == "N0") text += computerName;
      item->setText(0, QString::fromStdString(text));
      item->setData(0, Qt::UserRole, QString::fromUtf8(spec.key));
      item->setIcon(0, componentIcon(QString::fromUtf8(spec.image), 16));
      if (spec.bold) {
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
      }
      nodes[spec.key] = item;
    }
    tvTreeView_->expandAll();
    return true;
  } catch (const std::exception& e) {
    const ErrorInfo info = errorInfoOf(e);
    std::string title = "Error";
    ShowErrorMessage(title, "frmMain", "LoadItemsInTreeView", info.description, info.number);
    return false;
  }
}

void frmMain::UpdateRemoteControls() {
  // With remote hooks present, they set the caption and the root text. Nothing below runs.
  if (remoteHooks_) return remoteHooks_->UpdateRemoteControls();
  // Local mode only: the caption and the root's text with this computer's name.
  setWindowTitle(QString::fromUtf8(kLocalModeCaption));
  if (QTreeWidgetItem* root = tvTreeView_->topLevelItem(0)) {
    const std::string name = services_.hardware != nullptr ? services_.hardware->ComputerName() : "";
    // The root's text is replaced whole: a computer named PC1 gives "COMPUTER - PC1".
    root->setText(0, QString::fromStdString("COMPUTER - " + name));
  }
}

// ---------------------------------------------------------------------------------------------
// Shutdown

void frmMain::savePlacement() {
  // A minimised window saves nothing, so the last saved placement stays.
  if (services_.settings == nullptr || isMinimized()) return;
  // A maximised window saves the size it returns to, so the next start restores that one.
  const QRect r = isMaximized() || isFullScreen() ? restoredGeometry_ : geometry();
  if (!r.isValid()) return;
  WindowPlacement p;
  // Pixels are stored as twips: a window 800 pixels wide is saved as 12000.
  p.left = static_cast<int>(toTwips(r.x()));
  p.top = static_cast<int>(toTwips(r.y()));
  p.width = static_cast<int>(toTwips(r.width()));
  p.height = static_cast<int>(toTwips(r.height()));
  SaveMainWindowPlacement(*services_.settings, p);
}

void frmMain::closeEvent(QCloseEvent* event) {
  // Form_Unload: the other windows first, newest first; then the placement.
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
    QWidget* window = *it;
    // Only other visible top-level windows are closed. Child widgets are skipped because their
    // window() is another widget.
    if (window != this && window->isVisible() && window->window() == window) window->close();
  }
  // The placement is saved before the remote hooks unload. The close is always accepted here.
  savePlacement();
  if (remoteHooks_) remoteHooks_->Form_Unload();
  event->accept();
}

// ---------------------------------------------------------------------------------------------
// Commands

QToolBar* frmMain::toolbar(Toolbar which) const { return toolbars_.at(which); }

QAction* frmMain::menuItem(const std::string& name) const {
  auto it = menuItems_.find(name);
  // A name that is unknown gives null, so callers must check the result.
  return it == menuItems_.end() ? nullptr : it->second;
}

void frmMain::tvTreeView_NodeClick(const std::string& key) {
  // The page is looked up by node key within the host's current page family.
  const auto page = pageIdOfNode(key, host_->mlngPageFamily());
  // An unknown family or node keeps the current page; it is pushed all the same.
  host_->PushPage(page ? *page : host_->mlngPageID());
}

void frmMain::tbComponents_ButtonClick(const std::string& key) {
  const auto page = pageIdOfComponentKey(key);
  host_->PushPage(page ? *page : host_->mlngPageID());
}

void frmMain::tbMain_ButtonClick(const std::string& key) { runCommand(commandOfToolbarKey(Toolbar::kMain, key)); }

void frmMain::tbNavigation_ButtonClick(const std::string& key) {
  runCommand(commandOfToolbarKey(Toolbar::kNavigation, key));
}

// Index i is the quick-launch button's position, 0 to 8, in the keys array of buildQuickLaunch.
void frmMain::cmdQuickLaunch_Click(int index) { runCommand(quickLaunchCommand(index)); }

void frmMain::notImplemented() { ShowPlainMessage(kNotImplemented); }

void frmMain::startOutsideProgram(int toolId) {
  ProcessStarter fallbackStarter;
  // When the services give no starter, a local ProcessStarter is used for this one call.
  IProgramStarter& starter = services_.starter != nullptr ? *services_.starter : fallbackStarter;
  try {
    StartOutsideProgram(static_cast<ToolId>(toolId), services_.programFolder, services_.settings, starter);
  } catch (const std::exception& e) {
    std::string title = "Error";
    desk::ShowWarning(title, errorInfoOf(e).description);
  }
}

void frmMain::runLauncher(int toolId) {
  ProcessStarter fallbackStarter;
  IProgramStarter& starter = services_.starter != nullptr ? *services_.starter : fallbackStarter;
  std::string error;
  const ToolId id = static_cast<ToolId>(toolId);
  // A true return ends here. A failed ScanDisk shows its advice instead of the error text, and any
  // other failure shows the error in a warning.
  if (StartTool(id, error, services_.settings, starter)) return;
  if (id == ToolId::kScanDisk) {
    ShowPlainMessage(kScanDiskAdvice);
    return;
  }
  std::string title = "Error";
  desk::ShowWarning(title, error);
}

void frmMain::showHelp(MainCommand command) {
  const std::string helpFile = platform::joinPath(services_.programFolder, "Help/HalvexController.html");
  // The prefix names the menu handler: an index failure numbered 7 reads "[mnuHelpIndex_Click]
  // Error: 7 - " and then the description.
  const char* procedure = command == MainCommand::kHelpIndex    ? "[mnuHelpIndex_Click] Error: "
                          : command == MainCommand::kHelpSearch ? "[mnuHelpSearchForHelpOn_Click] Error: "
                                                                : "[mnuHelpContents_Click] Error: ";
  try {
    if (command == MainCommand::kHelpIndex)
      ShowHelpIndex(this, helpFile);
    else if (command == MainCommand::kHelpSearch)
      ShowHelpSearch(this, helpFile);
    else
      ShowHelpContents(this, helpFile);
  } catch (const std::exception& e) {
    const ErrorInfo info = errorInfoOf(e);
    std::string title = "Error";
    desk::ShowWarning(title, procedure + std::to_string(info.number) + " - " + info.description);
  }
}

void frmMain::runCommand(MainCommand command) {
  using C = MainCommand;
  // Every MainCommand is routed from here. Page commands go to runPageCommand, tool windows to
  // runTool, remote commands to runRemoteCommand, and batch commands to the Tests menu.
  switch (command) {
    case C::kNone:
      return;
    case C::kFileSaveAs:
    case C::kFilePrint:
    case C::kEditClearTestLog:
    case C::kEditCopyAllText:
    case C::kEditCopyAllHtml:
    case C::kEditCopyTestLogText:
    case C::kEditCopyTestLogHtml:
      runPageCommand(command);
      return;
    case C::kReports:
      ShowPlainMessage(kReportsNotImplemented);
      return;
    case C::kFileSendByEmail:
    case C::kComputerSoftware:
    case C::kComputerOperatingSystem:
    case C::kComputerDevices:
      notImplemented();
      return;
    case C::kFilePrinterSetup:
      try {
        ShowPrinterSetup(this, 64);
      } catch (const std::exception& e) {
        const ErrorInfo info = errorInfoOf(e);
        // An error numbered 32755 shows no warning; any other number shows its description.
        if (info.number != 32755) {
          std::string title = "Error";
          desk::ShowWarning(title, info.description);
        }
      }
      return;
    case C::kFileExit:
      close();
      return;
    case C::kComputerInformation:
      // Fixed page ids: 0 Information, 1 Hardware, 2 Configuration, 4 Snapshot.
      host_->PushPage(0);
      return;
    case C::kComputerHardware:
      host_->PushPage(1);
      return;
    case C::kComputerConfiguration:
      host_->PushPage(2);
      return;
    case C::kComputerSnapshot:
      host_->PushPage(4);
      return;
    case C::kToolsUSB:
      startOutsideProgram(static_cast<int>(ToolId::kUsbViewer));
      return;
    case C::kToolsNetCard:
      startOutsideProgram(static_cast<int>(ToolId::kNetCardTool));
      return;
    case C::kToolsMSEventViewer:
      runLauncher(static_cast<int>(ToolId::kEventViewer));
      return;
    case C::kToolsMSJoystick:
      runLauncher(static_cast<int>(ToolId::kMSJoystick));
      return;
    case C::kToolsMSMouse:
      runLauncher(static_cast<int>(ToolId::kMSMouse));
      return;
    case C::kToolsMSPerfMon:
      runLauncher(static_cast<int>(ToolId::kPerfMonitor));
      return;
    case C::kToolsMSScanDisk:
      runLauncher(static_cast<int>(ToolId::kScanDisk));
      return;
    case C::kToolsMSSysEdit:
      runLauncher(static_cast<int>(ToolId::kSysEdit));
      return;
    case C::kToolsMSSysInfo:
      runLauncher(static_cast<int>(ToolId::kSysInfo));
      return;
    case C::kToolsMSTaskMgr:
      runLauncher(static_cast<int>(ToolId::kTaskManager));
      return;
    case C::kViewToolbar: {
      // The action has already inverted its check mark.
      tbToolbar_->setVisible(menuItems_.at("mnuViewToolbar")->isChecked());
      // The View switches keep the tree width last applied, which is stored in the splitter's left
      // edge.
      double treeWidth = geometry_.splitter.left;
      ResizeControls(treeWidth);
      return;
    }
    case C::kViewShortcutsBar: {
      double treeWidth = geometry_.splitter.left;
      ResizeControls(treeWidth);
      return;
    }
    case C::kViewBack:
      host_->HistoryBack();
      return;
    case C::kViewNext:
      host_->HistoryNext();
      return;
    case C::kViewFirst:
      host_->HistoryFirst();
      return;
    case C::kViewLast:
      host_->HistoryLast();
      return;
    case C::kViewRefresh:
      host_->NavigateToPage();
      return;
    case C::kHelpContents:
    case C::kHelpIndex:
    case C::kHelpSearch:
      showHelp(command);
      return;
    case C::kHelpWeb:
      host_->ShowOutsidePage(kWebSite);
      return;
    case C::kHelpEmail: {
      std::string error;
      if (!CreateEmailMessage(kContactAddress, "", "", "", "", false, error)) {
        std::string title = "Error";
        desk::ShowWarning(title, error);
      }
      return;
    }
    case C::kBatchFull:
      testsMenu_->Click(TestsMenuItem::kBatchFull);
      return;
    case C::kBatchQuick:
      testsMenu_->Click(TestsMenuItem::kBatchQuick);
      return;
    case C::kBatchOpen:
      testsMenu_->Click(TestsMenuItem::kBatchOpen);
      return;
    case C::kBatchNew:
      testsMenu_->Click(TestsMenuItem::kBatchNew);
      return;
    // Windows of the system tools.
    case C::kToolsCleanup:
    case C::kToolsEnvironmentVars:
    case C::kToolsFileExtensions:
    case C::kToolsOptions:
    case C::kHelpTip:
    case C::kHelpAbout:
      // Without a runTool service, these commands do nothing.
      if (services_.runTool) services_.runTool(command);
      return;
    // Windows of remote mode.
    case C::kRemoteStart:
    case C::kRemoteStop:
    case C::kRemoteRestart:
    case C::kRemoteRunMode:
    case C::kRemoteCloseConnection:
      runRemoteCommand(command);
      return;
  }
}

void frmMain::runRemoteCommand(MainCommand command) {
  // Each remote command maps one-to-one to a handler of the remote hooks.
  if (!remoteHooks_) return;   // a window made without remote mode has nothing to start
  using C = MainCommand;
  switch (command) {
    case C::kRemoteStart: return remoteHooks_->mnuRemoteStart_Click();
    case C::kRemoteStop: return remoteHooks_->mnuRemoteStop_Click();
    case C::kRemoteRestart: return remoteHooks_->mnuRemoteRestart_Click();
    case C::kRemoteRunMode: return remoteHooks_->mnuRemoteConfigureRunMode_Click();
    case C::kRemoteCloseConnection: return remoteHooks_->mnuConnectionClose_Click();
    default: return;
  }
}

// ---------------------------------------------------------------------------------------------
// What the pages call back

void frmMain::ShowWarning(const std::string& title, const std::string& text) {
  std::string t = title;
  desk::ShowWarning(t, text);
}

void frmMain::ShowMessage(const std::string& text) { ShowPlainMessage(text); }

void frmMain::mimgRunTest_onclick() { testRuns_->mimgRunTest_onclick(); }
void frmMain::mimgSelectAllTests_onclick() { testRuns_->mimgSelectAllTests_onclick(); }
void frmMain::manchLaunchNetTool_onclick() { startOutsideProgram(static_cast<int>(ToolId::kNetCardTool)); }
void frmMain::mchkNetcardReadTest_onclick() { testRuns_->mchkNetcardReadTest_onclick(); }
void frmMain::mchkNetcardWriteTest_onclick() { testRuns_->mchkNetcardWriteTest_onclick(); }
void frmMain::runPageCommand(MainCommand command) {
  using C = MainCommand;
  // The raw document pointer is taken once and passed to the page helpers for this single call.
  PageDocument* page = host_->document().get();
  switch (command) {
    case C::kFileSaveAs:
      saver_->SaveAs(page, *saveDialogs_);
      return;
    case C::kFilePrint:
      // Printing is the page's own action, through its hdPrint element.
      if (host_->mhdPrint() && view_) view_->print();
      return;
    case C::kEditClearTestLog:
      ClearTestLog(page);
      return;
    case C::kEditCopyAllText:
    case C::kEditCopyAllHtml:
    case C::kEditCopyTestLogText:
    case C::kEditCopyTestLogHtml:
      // The copy kind is the offset from kEditCopyAllText, so these four commands must stay
      // consecutive in MainCommand. In the listed order, kEditCopyTestLogHtml gives 3.
      CopyPage(page, static_cast<int>(command) - static_cast<int>(C::kEditCopyAllText), *clipboard_);
      return;
    default:
      return;
  }
}

void frmMain::setPageCommandParts(std::unique_ptr<ISaveAsDialogs> dialogs, std::unique_ptr<IClipboard> clipboard) {
  // A null argument keeps the current dialogs or clipboard, so either one can be replaced alone.
  if (dialogs) saveDialogs_ = std::move(dialogs);
  if (clipboard) clipboard_ = std::move(clipboard);
}

namespace {
// The report reads the three settings as they are at the time of each build.
SnapshotSettingsText snapshotSettingsNow() {
  // The settings are read at call time, not copied once, so each report reflects the owner, rating
  // and content settings at that moment.
  const GlobalSettingsRecord& g = GlobalSettings();
  return SnapshotSettingsText{g.SnapOwner, g.SnapRating, g.SnapContent};
}
}  // namespace

frmSnapShot::Services frmMain::SnapshotWindowServices() const {
  frmSnapShot::Services services;
  services.pagesFolder = host_->pagesFolder();
  services.description = services_.description;
  services.remote = services_.remote;
  services.settings = snapshotSettingsNow;
  // The services are a fresh copy on each call, so the snapshot window gets the paths and settings
  // reader as they are when it opens.
  services.hardDiskDumpPath = hardDiskDumpPath();
  services.tempPagePath = standAloneTempPath();
  return services;
}

void frmMain::DisplayComponentSnapshot(const std::string& title, const std::string& imagePath,
                                       const std::string& styleSheetPath) {
  LinkedComponentSource source(services_.description, services_.remote);
  SnapshotReportBuilder builder(
      source, [this](const std::string& text) { ShowWarning("Halvex", text); },
      snapshotSettingsNow);
  std::shared_ptr<PageDocument> page = host_->document();
  // The build is tied to the current document. The guard returns false once this window is
  // destroyed (through QPointer) or the host holds a different document.
  std::weak_ptr<PageDocument> weak = page;
  QPointer<frmMain> self(this);
  // The report goes only into the page 4 it was started for.
  builder.Build(page, [self, weak] { return self && self->host_->document() == weak.lock(); }, title, imagePath,
                styleSheetPath, SnapshotPlace{});
}

}  // namespace hvx::desk
