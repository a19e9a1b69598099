// The whole program with its web view, offscreen: it starts, the Computer page shows this
// machine's processor, a click on a test page's check box reaches the page document, and once
// its pages are up a fault inside a processor-library call is still that call's fatal error.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QTimer>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "desk/main/bas_tools_qt.h"
#include "desk/main/desk_app.h"
#include "desk/main/settings_store.h"
#include "desk/pages/test_page_controls.h"
#include "desk/pages/web_page_view.h"
#include "platform/fakes/fake_screen_reader_watch.h"
#include "platform/fakes/recording_ui.h"
#include "platform/qt/focused_item.h"
#include "runtime/native_binding.h"
#include "tests/support/cpu_brand.h"
#include "tests/support/listening_bridge.h"
#include "tests/support/temp_folder.h"
#include "tests/support/webview_support.h"

namespace hvx::desk {
namespace {

using hvx::testsupport::evaluate;
using hvx::testsupport::press;
using hvx::testsupport::cpuBrandString;
using hvx::testsupport::waitFor;

// The program as its main() starts it, with this build's libraries and no start-up wizard.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* library : {"HalvexDisc", "HalvexNICTest", "HalvexCPU"})
      NativeLibrary::overridePath(library, bin_ + "/lib" + library + ".so");
    settings_.SaveSetting("Settings", "StartupWizard", "0");
  }
  void TearDown() override {
    if (window_) window_->close();
    NativeLibrary::clearOverrides();
  }

  // Starts the program and waits for its main window's first page; false when that never came.
  bool start() {
    DeskApplication::Options options;
    options.programFolder = bin_;   // the program folder with its Pages
    options.settings = &settings_;
    options.webView = true;
    desk_.emplace(options);
    Main(*desk_);
    window_ = desk_->mainWindow();
    view_ = window_ ? qobject_cast<WebPageView*>(window_->browserWidget()) : nullptr;
    return view_ && waitFor([&] { return window_->pageHost().mbPageReady(); });
  }

  // The CPU button: the processor test page.
  void openProcessorPage() {
    for (QAction* action : window_->toolbar(Toolbar::kComponents)->actions())
      if (action->objectName() == "CPU") action->trigger();
  }

  const std::string bin_ = std::getenv("HVX_BIN_DIR");
  platform::fakes::RecordingUi ui_;
  platform::fakes::ScopedUi scopedUi_{ui_};
  MemorySettingsStore settings_;
  std::optional<DeskApplication> desk_;
  frmMain* window_ = nullptr;
  WebPageView* view_ = nullptr;
};

TEST_F(Program, StartsOnTheComputerPageAndTestPageClicksReachTheDocument) {
  ASSERT_TRUE(start());
  EXPECT_EQ(window_->windowTitle(), "Halvex Pro With Quorvane (local mode)");
  EXPECT_EQ(window_->pageHost().mlngPageID(), 0);
  // The page shows the processor's own brand string, which a virtual machine's
  // /proc/cpuinfo may name differently.
  const std::string model = cpuBrandString();
  if (!model.empty()) {
    EXPECT_TRUE(waitFor([&] {
      return evaluate(*view_, "document.body ? document.body.innerText : ''").contains(QString::fromStdString(model));
    })) << model;
  }

  // The processor test page's bridge reports when it is connected.
  bool bridge = false;
  QObject::connect(view_, &WebPageView::bridgeReady, [&bridge] { bridge = true; });
  openProcessorPage();
  ASSERT_TRUE(waitFor([&] {
    return window_->pageHost().mlngPageID() == 201 && window_->pageHost().mbPageReady() && bridge;
  }));
  const std::string boxId = TestBoxIDs(TestPageKind::kProcessor).front();
  Element box = window_->pageHost().document()->getElementById(boxId);
  ASSERT_TRUE(box.valid()) << boxId;
  const bool before = box.checked();
  evaluate(*view_, QStringLiteral("document.getElementById('%1').click(); 'clicked'").arg(QString::fromStdString(boxId)));
  EXPECT_TRUE(waitFor([&] { return box.checked() != before; }, 10000)) << boxId;
}

// The processor library's fault handlers go in at its first call and must stay for the
// program's whole life; the web engine starts, launches its page process and loads pages after
// them. Made before the program starts, the first call puts the handlers in place ahead of all
// of that; once the main window and its pages are up, a string test handed an unreadable string
// still answers 0 with the fatal error, and the program lives on.
TEST_F(Program, AFaultInsideAProcessorCallOnceThePagesAreUpIsThatCallsFatalError) {
  // Through the program's own binding, as its processor tester calls the library.
  const NativeFunction<int32_t(const char*, const char*, int32_t)> stringOps("HalvexCPU", "HVX_CPUTestStringOps");
  const NativeFunction<int32_t()> lastErrorCode("HalvexCPU", "HVX_CPUGetLastErrorCode");
  const NativeFunction<char*()> lastErrorDescription("HalvexCPU", "HVX_CPUGetLastErrorDescription");
  ASSERT_EQ(stringOps("abc", "abd", 0x1F), 1);   // the first call: the library's handlers go in
  ASSERT_TRUE(start());
  openProcessorPage();
  ASSERT_TRUE(waitFor([&] { return window_->pageHost().mlngPageID() == 201 && window_->pageHost().mbPageReady(); }));

  const char* const unreadable = reinterpret_cast<const char*>(16);   // below every mapping
  EXPECT_EQ(stringOps(unreadable, "abc", 1), 0);
  EXPECT_EQ(lastErrorCode(), 0x20000001);
  char* description = lastErrorDescription();
  EXPECT_STREQ(description, "Fatal HVX error");
  std::free(description);
  // The program lives on: its next call passes and its page still answers.
  EXPECT_EQ(stringOps("abc", "abd", 0x1F), 1);
  EXPECT_EQ(evaluate(*view_, "1 + 1"), "2");
}

// A menu command that opens a page puts the keyboard into that page, on its heading, wherever
// the focus was (here the component tree beside it), so a reader hears the page that opened; the
// first Tab from there reaches the page's first control.
TEST_F(Program, AMenuCommandThatOpensAPagePutsTheFocusInIt) {
  ASSERT_TRUE(start());
  window_->activateWindow();
  ASSERT_TRUE(waitFor([&] { return window_->isActiveWindow(); }));
  window_->treeView()->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(waitFor([&] { return window_->treeView()->hasFocus(); }));

  bool bridge = false;
  QObject::connect(view_, &WebPageView::bridgeReady, [&bridge] { bridge = true; });
  QAction* selectTests = window_->menuItem("mnuTestsProcessor(1)");
  ASSERT_NE(selectTests, nullptr);
  selectTests->trigger();
  ASSERT_TRUE(waitFor([&] {
    return window_->pageHost().mlngPageID() == 201 && window_->pageHost().mbPageReady() && bridge;
  }));
  auto pageFocus = [&] {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || (focused != view_ && focused != view_->focusProxy())) return QStringLiteral("(outside)");
    return evaluate(*view_, "document.activeElement.id");
  };
  EXPECT_TRUE(waitFor([&] { return pageFocus() == "tdTitleText"; }, 10000)) << pageFocus().toStdString();
  EXPECT_FALSE(window_->treeView()->hasFocus());

  QKeyEvent down(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QCoreApplication::sendEvent(QApplication::focusWidget(), &down);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
  QCoreApplication::sendEvent(QApplication::focusWidget(), &up);
  EXPECT_TRUE(waitFor([&] { return pageFocus() == "hdPrint"; }, 10000)) << pageFocus().toStdString();
}

// The help window's view once one is shown; null before.
QWebEngineView* shownHelpView() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* view = top->findChild<QWebEngineView*>("helpView"); view && top->isVisible()) return view;
  return nullptr;
}

// The page's text as the view has it; "" until it answers.
QString plainTextOf(QWebEngineView& view) {
  QString text;
  bool answered = false;
  view.page()->toPlainText([&](const QString& t) {
    text = t;
    answered = true;
  });
  waitFor([&] { return answered; }, 10000);
  return text;
}

QString helpFocus(QWebEngineView& help);

TEST_F(Program, HelpOpensTheHelpPageBesideTheProgram) {
  ASSERT_TRUE(start());
  window_->menuItem("mnuHelpContents")->trigger();
  EXPECT_TRUE(ui_.messageBoxes().empty()) << ui_.messageBoxes().back().text;
  QWebEngineView* help = shownHelpView();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->url().toLocalFile().endsWith("Help/HalvexController.html")) << help->url().toString().toStdString();
  EXPECT_TRUE(waitFor([&] { return plainTextOf(*help).contains("Moving between pages"); }));
  // Index: the same window and document, the keyboard on the index's heading (moving there
  // brings it into view, with no navigation whose focus step could come after the move).
  window_->menuItem("mnuHelpIndex")->trigger();
  EXPECT_EQ(shownHelpView(), help);
  EXPECT_TRUE(waitFor([&] { return helpFocus(*help) == "H2 Index"; })) << helpFocus(*help).toStdString();
  help->window()->close();
}

// The help page's focused element, asked in the program's world (the file's own runs no script).
QString helpFocus(QWebEngineView& help) {
  return hvx::testsupport::focusedElement(*help.page(), QWebEngineScript::ApplicationWorld);
}

// The name a reader is told of the item that holds the focus inside the view.
__attribute__((no_sanitize("vptr"))) QString toldFocusName(QWebEngineView& view) {
  QAccessibleInterface* item = platform::qt::innermostFocus(QAccessible::queryAccessibleInterface(view.focusProxy()));
  return item ? item->text(QAccessible::Name) : QString();
}

// With a screen reader running, Help opens with the keyboard on its first heading (Index on the
// index's), the reader's keys move through it as through the program's pages, the key table by its
// rows too, and Escape closes it and gives the keyboard back to the page where it was.
TEST_F(Program, HelpIsReadWithTheReadersKeysAndEscapeGivesTheKeyboardBack) {
  platform::fakes::FakeScreenReaderWatch reader;
  reader.setReaderRuns(true);
  hvx::testing::ListeningBridge bridge;   // the engine builds the page's items for a bridge
  ASSERT_TRUE(start());
  window_->activateWindow();
  ASSERT_TRUE(waitFor([&] { return window_->isActiveWindow(); }));
  auto inPage = [&] {
    QWidget* focused = QApplication::focusWidget();
    return focused && (focused == view_ || focused == view_->focusProxy());
  };
  ASSERT_TRUE(waitFor([&] { return inPage() && evaluate(*view_, "document.activeElement.id") == "tdTitleText"; }));

  // A help file of the test's own: its words stay what the test expects, whatever the shipped
  // help comes to say.
  hvx::testsupport::TempFolder folder;
  const std::string file = folder.path() + "/help.html";
  std::ofstream(file) << "<!DOCTYPE html><html><head><title>Help</title></head><body><h1>Help</h1>"
                         "<p>What it is.</p><h2><a name=\"contents\"></a>Contents</h2>"
                         "<ul><li>First place</li><li>Second place</li></ul><h2>Keys</h2>"
                         "<table><tr><th>Command</th><th>Keys</th></tr><tr><td>Back</td><td>Ctrl+B</td></tr></table>"
                         "<h2><a name=\"index\"></a>Index</h2><p>Words.</p><ul id=\"search\"><li>Word</li></ul></body></html>";
  ShowHelpContents(window_, file);
  QWebEngineView* help = shownHelpView();
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(waitFor([&] { return help->window()->isActiveWindow(); }));
  EXPECT_TRUE(waitFor([&] { return helpFocus(*help) == "H1 Help"; })) << helpFocus(*help).toStdString();
  const hvx::testsupport::ReadingMove moves[] = {
      {Qt::Key_H, "h", Qt::NoModifier, "H2 Contents"},
      {Qt::Key_Down, "", Qt::NoModifier, "LI First place"},
      {Qt::Key_H, "H", Qt::ShiftModifier, "H2 Contents"},
      {Qt::Key_Up, "", Qt::NoModifier, "P What it is."},
      {Qt::Key_H, "h", Qt::NoModifier, "H2 Contents"},
      {Qt::Key_H, "h", Qt::NoModifier, "H2 Keys"},
      {Qt::Key_Down, "", Qt::NoModifier, "TR Command"},
      {Qt::Key_Down, "", Qt::NoModifier, "TR Back"},
  };
  for (const auto& move : moves) {
    press(move.key, move.text, move.modifiers);
    EXPECT_TRUE(waitFor([&] { return helpFocus(*help) == move.focused; }, 10000))
        << move.focused << ": " << helpFocus(*help).toStdString();
    // A reader is told the line by its words, the paragraph's and the list item's too.
    const QString words = QString::fromUtf8(move.focused).section(' ', 1);
    EXPECT_TRUE(waitFor([&] { return toldFocusName(*help).startsWith(words); }, 10000))
        << move.focused << ": told " << toldFocusName(*help).toStdString();
  }

  press(Qt::Key_Escape);
  EXPECT_TRUE(waitFor([&] { return shownHelpView() == nullptr; })) << "Escape left the help open";
  window_->windowHandle()->requestActivate();   // as the window manager does once the help has gone
  EXPECT_TRUE(waitFor([&] { return window_->isActiveWindow() && inPage(); }));
  EXPECT_EQ(evaluate(*view_, "document.activeElement.id"), "tdTitleText");

  ShowHelpIndex(window_, file);
  help = shownHelpView();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(waitFor([&] { return helpFocus(*help) == "H2 Index"; })) << helpFocus(*help).toStdString();
  // The open window shown again on its start: the same document, back on its first heading.
  ShowHelpContents(window_, file);
  EXPECT_EQ(shownHelpView(), help);
  EXPECT_TRUE(waitFor([&] { return helpFocus(*help) == "H1 Help"; })) << helpFocus(*help).toStdString();
  // A place that is no heading (Search's list): the heading of its section.
  ShowHelpSearch(window_, file);
  EXPECT_TRUE(waitFor([&] { return helpFocus(*help) == "H2 Index"; })) << helpFocus(*help).toStdString();
  help->window()->close();
}

// A cell of a table as a reader is given it: its role and its words.
struct ReadCell {
  QAccessible::Role role;
  QString text;
};
using ReadRow = std::vector<ReadCell>;

// The engine's items are built without run-time type information, which the sanitizer's check of
// a virtual call's object needs; the calls themselves are ordinary.
__attribute__((no_sanitize("vptr"))) QString wordsOf(QAccessibleInterface* item, int depth = 0) {
  if (!item || !item->isValid() || depth > 20) return {};
  const QString name = item->text(QAccessible::Name);
  if (!name.isEmpty()) return name;
  QStringList parts;
  for (int i = 0; i < item->childCount(); ++i)
    if (QString part = wordsOf(item->child(i), depth + 1); !part.isEmpty()) parts << part;
  return parts.join(QLatin1Char(' '));
}

__attribute__((no_sanitize("vptr"))) void rowsOf(QAccessibleInterface* item, std::vector<ReadRow>& rows, int depth) {
  if (!item || !item->isValid() || depth > 10) return;
  for (int i = 0; i < item->childCount(); ++i) {
    QAccessibleInterface* child = item->child(i);
    if (!child || !child->isValid()) continue;
    if (child->role() != QAccessible::Row) {
      rowsOf(child, rows, depth + 1);   // a row group
      continue;
    }
    ReadRow row;
    for (int j = 0; j < child->childCount(); ++j) {
      QAccessibleInterface* cell = child->child(j);
      if (cell && cell->isValid()) row.push_back({cell->role(), wordsOf(cell)});
    }
    rows.push_back(row);
  }
}

// The rows of every table under an item, in order.
__attribute__((no_sanitize("vptr"))) void tablesOf(QAccessibleInterface* item, std::vector<std::vector<ReadRow>>& tables,
                                                    int depth) {
  if (!item || !item->isValid() || depth > 40) return;
  if (item->role() == QAccessible::Table) {
    tables.emplace_back();
    rowsOf(item, tables.back(), 0);
    return;
  }
  for (int i = 0; i < item->childCount(); ++i) tablesOf(item->child(i), tables, depth + 1);
}

// Help > Contents reaches a reader as a document whose key table is a table: a header row of
// three column headers, then one row per command with its keys in their own cell.
TEST_F(Program, HelpIsReadAsADocumentWithItsKeyTableByRowsAndCells) {
  hvx::testing::ListeningBridge reader;
  ASSERT_TRUE(start());
  window_->menuItem("mnuHelpContents")->trigger();
  QWebEngineView* help = shownHelpView();
  ASSERT_NE(help, nullptr);
  std::vector<std::vector<ReadRow>> tables;
  // The tree comes from the renderer after the page has loaded.
  waitFor([&] {
    tables.clear();
    tablesOf(QAccessible::queryAccessibleInterface(help), tables, 0);
    return tables.size() == 1 && tables[0].size() >= 19;
  });
  ASSERT_EQ(tables.size(), 1u);
  const std::vector<ReadRow>& rows = tables[0];
  ASSERT_EQ(rows.size(), 19u);
  ASSERT_EQ(rows[0].size(), 3u);
  const char* headers[] = {"Command", "Keys", "What it does"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[0][i].role, QAccessible::ColumnHeader) << i;
    EXPECT_EQ(rows[0][i].text, headers[i]);
  }
  ASSERT_EQ(rows[1].size(), 3u);
  EXPECT_EQ(rows[1][0].role, QAccessible::Cell);
  EXPECT_EQ(rows[1][0].text, "File > Save as");
  EXPECT_EQ(rows[1][1].text, "F2");
  EXPECT_EQ(rows[1][2].text, "saves the shown page, after a word of advice, through a save dialog: a single-file web "
                             "archive (.mht) or the page alone");
  for (const ReadRow& row : rows) EXPECT_EQ(row.size(), 3u);
  help->window()->close();
}

// The help page is only read: a script in the file never runs.
TEST(HelpWindow, AScriptInTheHelpFileNeverRuns) {
  hvx::testsupport::TempFolder folder;
  const std::string file = folder.path() + "/help.html";
  std::ofstream(file) << "<!DOCTYPE html><html><head><title>Help</title></head><body><h1>Help</h1>"
                         "<script>document.title = 'ran';</script></body></html>";
  ShowHelpContents(nullptr, file);
  QWebEngineView* help = shownHelpView();
  ASSERT_NE(help, nullptr);
  // The script stands before the end of the body: once the body is read, it would have run.
  ASSERT_TRUE(waitFor([&] { return plainTextOf(*help).contains("Help"); }));
  EXPECT_EQ(help->title(), "Help");
  help->window()->close();
}

}  // namespace
}  // namespace hvx::desk
