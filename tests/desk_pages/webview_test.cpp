// The page pane with a real web view under the offscreen platform: the Computer page shows this
// machine's processor, the user's clicks reach the page document, and a screen reader is given
// the page's changes (the shown tab, Select All's report).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWebEnginePage>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "desk/pages/hardware_description.h"
#include "desk/pages/page_table.h"
#include "desk/pages/page_host.h"
#include "desk/pages/web_page_view.h"
#include "pane_services.h"
#include "platform/fakes/fake_screen_reader_watch.h"
#include "runtime/native_binding.h"
#include "tests/support/cpu_brand.h"
#include "tests/support/listening_bridge.h"
#include "tests/support/webview_support.h"

namespace hvx::desk {
namespace {


using hvx::testsupport::evaluate;
using hvx::testsupport::cpuBrandString;
using hvx::testsupport::waitFor;

struct WebPane : testing::PaneServices {
  platform::fakes::FakeScreenReaderWatch reader;   // none runs until a test says so
  WebPageView view;
  PageHost host{HVX_PAGES_DIR, services(), &view};
  bool bridge = false;

  WebPane() {
    QObject::connect(&view, &WebPageView::bridgeReady, [this] { bridge = true; });
    view.resize(1100, 800);
    view.show();
  }

  bool open(int32_t id) {
    bridge = false;
    host.PushPage(id);
    return waitFor([&] { return host.mbPageReady() && bridge; });
  }
};

TEST(WebPageView, ComputerPageShowsThisMachinesProcessor) {
  // The page shows the processor's own brand string, which a virtual machine's
  // /proc/cpuinfo may name differently.
  const std::string model = cpuBrandString();
  if (model.empty()) GTEST_SKIP() << "this machine does not name its processor";
  WebPane pane;
  ASSERT_TRUE(pane.open(0));
  // The document holds the transformed description, and the view shows it.
  EXPECT_NE(pane.host.document()->getElementById("divContent").innerText().find(model), std::string::npos);
  EXPECT_TRUE(waitFor([&] {
    return evaluate(pane.view, "document.getElementById('divContent').innerText").contains(QString::fromStdString(model));
  }));
  EXPECT_EQ(evaluate(pane.view, "document.getElementById('tdTitleText').innerText"), "Computer Information");
  EXPECT_TRUE(pane.handlers.warnings.empty()) << pane.handlers.warnings.front();
}

TEST(WebPageView, ClickOnATestPageCheckBoxReachesTheDocument) {
  WebPane pane;
  ASSERT_TRUE(pane.open(202));
  Element flood = pane.host.document()->getElementById("chkFlood0");
  ASSERT_FALSE(flood.checked());
  evaluate(pane.view, "document.getElementById('chkFlood0').click(); 'clicked'");
  EXPECT_TRUE(waitFor([&] { return flood.checked(); }, 10000));
  evaluate(pane.view, "document.querySelector('label[for=chkFlood0]').click(); 'clicked'");
  EXPECT_TRUE(waitFor([&] { return !flood.checked(); }, 10000));
  evaluate(pane.view, "document.getElementById('imgRunTest').click(); 'clicked'");
  EXPECT_TRUE(waitFor([&] { return !pane.handlers.clicks.empty(); }, 10000));
  EXPECT_EQ(pane.handlers.clicks, (std::vector<std::string>{"RunTest"}));
  // What the program writes into the page after the load shows in the view.
  pane.host.SetTestLogHTML("<b id='logline'>Flood 0: OK</b>");
  EXPECT_TRUE(waitFor([&] {
    return evaluate(pane.view, "document.getElementById('divTestLog').innerText") == "Flood 0: OK";
  }));
}

TEST(WebPageView, DriveChosenInTheViewReachesTheDocument) {
  WebPane pane;
  pane.hardware.drives[kDriveFixed] = (1 << 2) | (1 << 3);
  ASSERT_TRUE(pane.open(203));
  EXPECT_TRUE(waitFor([&] {
    return evaluate(pane.view, "document.getElementById('cmbDrive').options.length") == "2";
  }));
  evaluate(pane.view, "var s = document.getElementById('cmbDrive'); s.selectedIndex = 1; "
                      "s.dispatchEvent(new Event('change', {bubbles: true})); 'changed'");
  EXPECT_TRUE(waitFor([&] { return pane.host.mcmbDrive().selectedIndex() == 1; }, 10000));
  EXPECT_EQ(pane.host.mcmbDrive().value(), "3");
}

TEST(WebPageView, APageOpenedBeforeTheLastOneLoadedIsNotFilled) {
  WebPane pane;
  int fills = 0;
  pane.host.setPageFilledListener([&](int32_t) { ++fills; });
  pane.host.PushPage(205);
  pane.host.PushPage(202);
  ASSERT_TRUE(waitFor([&] { return pane.host.mbPageReady() && pane.bridge; }));
  EXPECT_EQ(evaluate(pane.view, "document.getElementById('tdTitleText').innerText"), "Memory Test");
  EXPECT_EQ(evaluate(pane.view, "document.getElementById('cmbDrive') === null"), "true");
  EXPECT_EQ(fills, 1);
}

// The same page opened again the moment the last one's script is up, as a key pressed while the
// program starts does: the web view may end both loads with one finish, asked while neither
// document stands. The second load is still taken as shown, so its page is filled and answers.
TEST(WebPageView, APageOpenedAgainAsTheLastOneLandsIsShown) {
  WebPane pane;
  ASSERT_TRUE(pane.open(0));
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    bool again = false;
    QMetaObject::Connection once = QObject::connect(&pane.view, &WebPageView::bridgeReady, [&] {
      if (again) return;
      again = true;
      pane.host.PushPage(0);
    });
    pane.bridge = false;
    pane.host.PushPage(0);
    const bool ready = waitFor([&] { return again && pane.host.mbPageReady(); }, 20000);
    QObject::disconnect(once);
    ASSERT_TRUE(ready) << "the page opened again never counted as shown";
  }
}

TEST(WebPageView, TabsAndLinksAreHandledByTheProgram) {
  WebPane pane;
  ASSERT_TRUE(pane.open(208));
  evaluate(pane.view, "document.getElementById('anchLaunchNetTool').click(); 'clicked'");
  EXPECT_TRUE(waitFor([&] { return !pane.handlers.clicks.empty(); }, 10000));
  EXPECT_EQ(pane.handlers.clicks, (std::vector<std::string>{"LaunchNetTool"}));
  EXPECT_EQ(evaluate(pane.view, "document.getElementById('tdTitleText').innerText"), "Network Adapters Test");
  evaluate(pane.view, "document.getElementById('tdGeneralInfo').click(); 'clicked'");
  EXPECT_TRUE(waitFor([&] { return pane.host.mlngPageID() == 308 && pane.host.mbPageReady(); }));
  EXPECT_TRUE(waitFor([&] {
    return evaluate(pane.view, "document.getElementById('tdTitleText').innerText") ==
           "Network Adapters General Information";
  }));
}

TEST(WebPageView, OutsidePageRunsWithoutTheBridge) {
  WebPane pane;
  ASSERT_TRUE(pane.open(301));
  bool loaded = false;
  QObject::connect(&pane.view, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
  pane.host.ShowOutsidePage("data:text/html,<p id='x'>outside</p>");
  ASSERT_TRUE(waitFor([&] { return loaded; }));
  EXPECT_TRUE(pane.view.showsOutsidePage());
  EXPECT_EQ(evaluate(pane.view, "typeof window.__hvxBridge + ' ' + typeof window.qt"), "undefined undefined");
  EXPECT_FALSE(pane.host.mbPageReady());
  EXPECT_FALSE(pane.host.document());
  // Back to the program's own pages: the bridge is there again.
  ASSERT_TRUE(pane.open(302));
  EXPECT_EQ(evaluate(pane.view, "typeof window.__hvxBridge"), "boolean");
}

// A key pressed in the page, as the keyboard gives it to the view.
void press(WebPageView& view, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
  QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(target, &down);
  QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(target, &up);
}

// The element the page's keyboard focus is on: its tag and text ("BODY" on none).
QString focusedElement(WebPageView& view) { return hvx::testsupport::focusedElement(*view.page()); }

// The page's vertical scroll position, and how far it can go.
int scrollY(WebPageView& view) { return evaluate(view, "String(Math.round(window.scrollY))").toInt(); }
int scrollEnd(WebPageView& view) {
  return evaluate(view, "String(Math.max(0, document.documentElement.scrollHeight - window.innerHeight))").toInt();
}

// The toolkit's accessibility is on for an on-screen keyboard or a desktop with accessibility
// switched on as well as for a screen reader. Without a reader, a sighted keyboard user's keys do
// what a browser does: they scroll the page, the focus stays where it was, H is a letter.
TEST(WebPageView, WithTheBridgeOnAndNoReaderTheKeysScrollThePage) {
  hvx::testing::ListeningBridge bridge;
  WebPane pane;
  pane.view.resize(700, 300);   // the page longer than the view
  ASSERT_TRUE(pane.open(0));
  ASSERT_TRUE(QAccessible::isActive());
  pane.view.setFocus();
  ASSERT_TRUE(waitFor([&] { return scrollEnd(pane.view) > 300; })) << scrollEnd(pane.view);
  const int end = scrollEnd(pane.view);
  // An opened page has the focus on its heading; no key moves it anywhere else.
  const std::string focusAtOpen = "TD Computer Information";
  ASSERT_TRUE(waitFor([&] { return focusedElement(pane.view).toStdString() == focusAtOpen; }))
      << focusedElement(pane.view).toStdString();

  enum Goes { Further, Back, ToTheEnd, ToTheTop };
  struct Key {
    Qt::Key key;
    const char* text;
    Goes goes;
  };
  const Key keys[] = {
      {Qt::Key_Down, "", Further},  {Qt::Key_PageDown, "", Further}, {Qt::Key_Space, " ", Further},
      {Qt::Key_End, "", ToTheEnd},  {Qt::Key_Up, "", Back},          {Qt::Key_Home, "", ToTheTop},
  };
  for (const Key& k : keys) {
    const int before = scrollY(pane.view);
    press(pane.view, k.key, k.text);
    const bool scrolled = waitFor([&] {
      const int now = scrollY(pane.view);
      switch (k.goes) {
        case Further: return now > before;
        case Back: return now < before;
        case ToTheEnd: return now == end;
        case ToTheTop: return now == 0;
      }
      return false;
    });
    EXPECT_TRUE(scrolled) << "key " << k.key << ": from " << before << " to " << scrollY(pane.view);
    EXPECT_EQ(focusedElement(pane.view).toStdString(), focusAtOpen) << "key " << k.key;
  }

  // H, at the top: the page has seen the key and nothing moved.
  evaluate(pane.view, "window.keysSeen = 0; document.addEventListener('keydown', function () { ++window.keysSeen; }); 'ok'");
  press(pane.view, Qt::Key_H, "h");
  ASSERT_TRUE(waitFor([&] { return evaluate(pane.view, "String(window.keysSeen)") == "1"; }));
  EXPECT_EQ(focusedElement(pane.view).toStdString(), focusAtOpen);
  EXPECT_EQ(scrollY(pane.view), 0);
}

// With a screen reader running, its user moves through the page with H (the next heading, Shift
// for the one before) and Down and Up (the next and the previous line: a heading, a table's row, a
// paragraph), and the reader speaks each as the focus comes to it. The reader may come and go
// while a page is shown; without it the keys do what a browser does.
TEST(WebPageView, WithAReaderOnHAndDownMoveThroughThePage) {
  hvx::testing::ListeningBridge bridge;
  WebPane pane;
  ASSERT_TRUE(pane.open(0));
  pane.view.setFocus();
  // The opened page's focus is on its heading; without a reader the keys leave it there.
  ASSERT_TRUE(waitFor([&] { return focusedElement(pane.view) == "TD Computer Information"; }));
  evaluate(pane.view, "window.keysSeen = 0; document.addEventListener('keydown', function () { ++window.keysSeen; }); 'ok'");
  press(pane.view, Qt::Key_H, "h");
  press(pane.view, Qt::Key_Down, "");
  ASSERT_TRUE(waitFor([&] { return evaluate(pane.view, "String(window.keysSeen)") == "2"; }));
  EXPECT_EQ(focusedElement(pane.view), "TD Computer Information");

  // The reader comes while the page is shown; the page hears of it.
  pane.reader.setReaderRuns(true);
  ASSERT_TRUE(waitFor([&] { return evaluate(pane.view, "String(document.documentElement.hasAttribute('data-hvx-reading'))") == "true"; }));
  const hvx::testsupport::ReadingMove moves[] = {
      {Qt::Key_H, "h", Qt::NoModifier, "H3 Operating system"},
      {Qt::Key_H, "h", Qt::NoModifier, "H3 Computer"},
      {Qt::Key_H, "H", Qt::ShiftModifier, "H3 Operating system"},
      {Qt::Key_Down, "", Qt::NoModifier, "TR Operating system"},
      {Qt::Key_Up, "", Qt::NoModifier, "H3 Operating system"},
  };
  for (const auto& move : moves) {
    press(pane.view, move.key, move.text, move.modifiers);
    EXPECT_TRUE(waitFor([&] { return focusedElement(pane.view) == move.focused; }, 10000))
        << move.focused << ": " << focusedElement(pane.view).toStdString();
  }

  // The reader goes: H is a letter again.
  pane.reader.setReaderRuns(false);
  ASSERT_TRUE(waitFor([&] { return evaluate(pane.view, "String(document.documentElement.hasAttribute('data-hvx-reading'))") == "false"; }));
  evaluate(pane.view, "window.keysSeen = 0; 'ok'");
  press(pane.view, Qt::Key_H, "h");
  ASSERT_TRUE(waitFor([&] { return evaluate(pane.view, "String(window.keysSeen)") == "1"; }));
  EXPECT_EQ(focusedElement(pane.view), "H3 Operating system");
}

// A page opened while a reader runs takes its keys from the start.
TEST(WebPageView, APageOpenedWhileAReaderRunsTakesItsKeys) {
  WebPane pane;
  pane.reader.setReaderRuns(true);
  ASSERT_TRUE(pane.open(0));
  // The opened page puts the focus on its heading; the reader's H goes on from there.
  ASSERT_TRUE(waitFor([&] { return focusedElement(pane.view) == "TD Computer Information"; }))
      << focusedElement(pane.view).toStdString();
  press(pane.view, Qt::Key_H, "h");
  EXPECT_TRUE(waitFor([&] { return focusedElement(pane.view) == "H3 Operating system"; }, 10000))
      << focusedElement(pane.view).toStdString();
}

// A reader that comes while a page loads (as at the program's start, when the desktop answers
// after the first page has begun to load) is the page's reader once it is shown.
TEST(WebPageView, AReaderThatComesWhileAPageLoadsIsThePagesOnceShown) {
  WebPane pane;
  pane.bridge = false;
  pane.host.PushPage(0);
  pane.reader.setReaderRuns(true);
  ASSERT_TRUE(waitFor([&] { return pane.host.mbPageReady() && pane.bridge; }));
  EXPECT_TRUE(waitFor([&] { return evaluate(pane.view, "String(document.documentElement.hasAttribute('data-hvx-reading'))") == "true"; }));
  ASSERT_TRUE(waitFor([&] { return focusedElement(pane.view) == "TD Computer Information"; }))
      << focusedElement(pane.view).toStdString();
  press(pane.view, Qt::Key_H, "h");
  EXPECT_TRUE(waitFor([&] { return focusedElement(pane.view) == "H3 Operating system"; }, 10000))
      << focusedElement(pane.view).toStdString();
}

// What a reader finds below an accessible item: documents, headings by name, tables.
struct Found {
  int documents = 0;
  QStringList headings;
  int tables = 0;
};

// The engine's items are built without run-time type information, which the sanitizer's check of
// a virtual call's object needs; the calls themselves are ordinary.
__attribute__((no_sanitize("vptr"))) void walkAccessible(QAccessibleInterface* item, Found& found, int depth) {
  if (!item || !item->isValid() || depth > 40) return;
  switch (item->role()) {
    case QAccessible::WebDocument:
    case QAccessible::Document: ++found.documents; break;
    case QAccessible::Heading: found.headings << item->text(QAccessible::Name); break;
    case QAccessible::Table: ++found.tables; break;
    default: break;
  }
  for (int i = 0; i < item->childCount(); ++i) walkAccessible(item->child(i), found, depth + 1);
}

// With a screen reader listening, the page reaches it whole: the document under the view holds
// the page's headings and tables, as many as the page has. The engine builds that tree only when
// told before it starts, as the program's own set-up does.
TEST(WebPageView, AListeningReaderIsGivenThePagesHeadingsAndTables) {
  hvx::testing::ListeningBridge reader;
  WebPane pane;
  ASSERT_TRUE(pane.open(0));
  const int headings = evaluate(pane.view, "String(document.querySelectorAll('h1,h2,h3,h4,h5,h6').length)").toInt();
  const int tables = evaluate(pane.view, "String(document.querySelectorAll('table.props').length)").toInt();
  ASSERT_GT(headings, 0);
  ASSERT_GT(tables, 0);
  Found found;
  // The tree comes from the renderer after the page has loaded.
  waitFor([&] {
    found = Found{};
    walkAccessible(QAccessible::queryAccessibleInterface(&pane.view), found, 0);
    return found.headings.size() >= headings && found.tables >= tables;
  });
  EXPECT_GE(found.documents, 1);
  EXPECT_EQ(found.headings.size(), headings) << found.headings.join(", ").toStdString();
  EXPECT_TRUE(found.headings.contains("Processor")) << found.headings.join(", ").toStdString();
  EXPECT_GE(found.tables, tables);
}

// What a reader is given of the page's items of one role: name and description of each.
struct Item {
  QString name, description;
};

// The engine's items are built without run-time type information, which the sanitizer's check of
// a virtual call's object needs; the calls themselves are ordinary.
__attribute__((no_sanitize("vptr"))) void collect(QAccessibleInterface* item, QAccessible::Role role,
                                                   std::vector<Item>& found, int depth) {
  if (!item || !item->isValid() || depth > 40) return;
  if (item->role() == role) found.push_back({item->text(QAccessible::Name), item->text(QAccessible::Description)});
  for (int i = 0; i < item->childCount(); ++i) collect(item->child(i), role, found, depth + 1);
}

std::vector<Item> itemsOf(WebPane& pane, QAccessible::Role role) {
  std::vector<Item> found;
  collect(QAccessible::queryAccessibleInterface(&pane.view), role, found, 0);
  return found;
}

// The description a reader hears with the item of that role and name; "(absent)" without one.
QString describedAs(WebPane& pane, QAccessible::Role role, const QString& name) {
  for (const Item& item : itemsOf(pane, role))
    if (item.name == name) return item.description;
  return QStringLiteral("(absent)");
}

// Every component page has tabs; the one shown is the page's own family.
TEST(PageVoice, EveryPagesShownTabIsDescribedAsTheCurrentPage) {
  hvx::testing::ListeningBridge reader;
  WebPane pane;
  const char* tabs[] = {"Properties", "Tests", "General Information"};
  int pages = 0;
  for (int32_t id = 100; id < 400; ++id) {
    if (!pageFileOf(id) || !isComponentPage(id)) continue;
    ++pages;
    SCOPED_TRACE("page " + std::to_string(id));
    ASSERT_TRUE(pane.open(id));
    const QString shown = QString::fromLatin1(tabs[id / 100 - 1]);
    // The tree comes from the renderer after the page has loaded.
    EXPECT_TRUE(waitFor([&] { return describedAs(pane, QAccessible::Link, shown) == "current page"; }, 10000))
        << describedAs(pane, QAccessible::Link, shown).toStdString();
    for (const char* tab : tabs) {
      const QString other = QString::fromLatin1(tab);
      if (other == shown) continue;
      const QString heard = describedAs(pane, QAccessible::Link, other);
      EXPECT_TRUE(heard.isEmpty() || heard == "(absent)") << tab << ": " << heard.toStdString();
    }
  }
  EXPECT_GT(pages, 50);
}

// Select All's report goes into the page's status region (a live region) and describes the
// button after its hint, so a reader on the button hears what it did; the next tick empties it.
TEST(PageVoice, SelectAllsReportIsThePagesStatusAndDescribesTheButton) {
  hvx::testing::ListeningBridge reader;
  WebPane pane;
  ASSERT_TRUE(pane.open(202));
  const QString hint = QStringLiteral("Tick every test this computer can run");
  ASSERT_TRUE(waitFor([&] { return describedAs(pane, QAccessible::Button, "Select All") == hint; }, 10000))
      << describedAs(pane, QAccessible::Button, "Select All").toStdString();
  EXPECT_EQ(evaluate(pane.view, "var s = document.getElementById('pSelectAllStatus'); "
                                "s.getAttribute('role') + ' ' + s.getAttribute('aria-live')"),
            "status polite");

  pane.host.SetSelectAllStatus("All 8 tests selected.");
  EXPECT_TRUE(waitFor([&] {
    return describedAs(pane, QAccessible::Button, "Select All") == hint + " All 8 tests selected.";
  }, 10000)) << describedAs(pane, QAccessible::Button, "Select All").toStdString();
  EXPECT_EQ(evaluate(pane.view, "document.getElementById('pSelectAllStatus').textContent"), "All 8 tests selected.");
  std::vector<Item> regions = itemsOf(pane, QAccessible::Indicator);   // the engine's role for a status
  EXPECT_EQ(regions.size(), 1u);
  // The desktop's reader hears no live region of the engine's: the view's notification tells it.
  auto* notice = pane.view.findChild<platform::qt::ReaderNoticeItem*>();
  ASSERT_NE(notice, nullptr);
  QAccessibleInterface* told = QAccessible::queryAccessibleInterface(notice);
  ASSERT_NE(told, nullptr);
  EXPECT_EQ(told->role(), QAccessible::Notification);
  EXPECT_EQ(told->text(QAccessible::Name).toStdString(), "All 8 tests selected.");
  EXPECT_TRUE(notice->isVisible());

  // A box the user ticks: the report no longer holds.
  evaluate(pane.view, "document.getElementById('chkFlood0').click(); 'clicked'");
  EXPECT_TRUE(waitFor([&] {
    return evaluate(pane.view, "document.getElementById('pSelectAllStatus').textContent").isEmpty();
  }, 10000));
  EXPECT_TRUE(waitFor([&] { return describedAs(pane, QAccessible::Button, "Select All") == hint; }, 10000));
}

}  // namespace
}  // namespace hvx::desk
