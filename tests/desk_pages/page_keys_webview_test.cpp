// The pages by keys alone, in a real web view offscreen: every element whose click the program
// acts on is a Tab stop in reading order that Enter and Space press as a click does, a page that
// opens takes the keyboard focus and is named by its title, and the first Tab into a page reaches
// its first control.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <map>
#include <cstdlib>
#include <string>
#include <vector>

#include "desk/pages/hardware_description.h"
#include "desk/pages/page_host.h"
#include "desk/pages/page_table.h"
#include "desk/pages/web_page_view.h"
#include "pane_services.h"
#include "platform/qt/control_after_document.h"
#include "runtime/native_binding.h"
#include "tests/support/contrast.h"
#include "tests/support/listening_bridge.h"
#include "tests/support/webview_support.h"

namespace hvx::desk {
namespace {


using hvx::testsupport::evaluate;
using hvx::testsupport::press;
using hvx::testsupport::waitFor;

// Every page id the main window's pane can show.
std::vector<int32_t> everyPage() {
  std::vector<int32_t> ids;
  for (int32_t id = 0; id < 400; ++id)
    if (pageFileOf(id)) ids.push_back(id);
  return ids;
}

// The page pane in a window with a text field before it, the window's other Tab stop. The
// clicks the page reports are seen on their way to the program; with `forward` off they stop
// there, so a key can press Print or a tab without a print dialog or another page.
struct KeyedPane : testing::PaneServices, IPageViewListener {
  QWidget window;
  QLineEdit* field = new QLineEdit(&window);
  WebPageView* view = new WebPageView(&window);
  PageHost host{HVX_PAGES_DIR, services(), view};
  std::vector<std::string> clicks;   // the ids the page reported, in order
  bool forward = true;
  bool bridge = false;

  KeyedPane() {
    hardware.drives[kDriveFixed] = 1 << 2;
    view->setListener(this);
    QObject::connect(view, &WebPageView::bridgeReady, [this] { bridge = true; });
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    layout->addWidget(view);
    window.resize(1100, 800);
    window.show();
    window.activateWindow();
    waitFor([&] { return window.isActiveWindow(); });
  }
  ~KeyedPane() override { view->setListener(nullptr); }

  bool open(int32_t id) {
    bridge = false;
    host.PushPage(id);
    return waitFor([&] { return host.mbPageReady() && host.mlngPageID() == id && bridge; });
  }

  void pageLoaded(uint64_t loadId) override { host.pageLoaded(loadId); }
  void elementClicked(const std::string& id, bool checked) override {
    clicks.push_back(id);
    if (forward) host.elementClicked(id, checked);
  }
  void elementChanged(const std::string& id, const std::string& value) override { host.elementChanged(id, value); }
};

bool pageHasFocus(KeyedPane& pane) {
  QWidget* focused = QApplication::focusWidget();
  return focused && (focused == pane.view || focused == pane.view->focusProxy());
}

// The page element with the keyboard focus: its id, else its tag and place; "" for the document
// itself, "(outside)" while the focus is outside the page.
QString focusedInPage(KeyedPane& pane) {
  if (!pageHasFocus(pane)) return QStringLiteral("(outside)");
  return evaluate(*pane.view,
                  "(function(){var e=document.activeElement; if (!e || e===document.body || e===document.documentElement) "
                  "return ''; return e.id || (e.tagName + '@' + Array.prototype.indexOf.call(document.all, e));})()");
}

// Presses Tab (Shift+Tab with `back`) and waits for the focus to move on; the new stop
// ("(outside)" once it left the page), or "(stuck)" when it did not move.
QString tabOn(KeyedPane& pane, const QString& from, bool back = false) {
  if (back) press(Qt::Key_Backtab, {}, Qt::ShiftModifier);
  else press(Qt::Key_Tab);
  QString now;
  if (!waitFor([&] { return (now = focusedInPage(pane)) != from; }, 10000)) return QStringLiteral("(stuck)");
  return now;
}

// The ids in the page's reading (document) order.
std::vector<std::string> inReadingOrder(KeyedPane& pane, const std::vector<std::string>& ids) {
  QStringList quoted;
  for (const std::string& id : ids) quoted << QStringLiteral("'%1'").arg(QString::fromStdString(id));
  const QString order = evaluate(
      *pane.view, QStringLiteral("[%1].map(function(i){return document.getElementById(i);}).filter(Boolean)"
                                 ".sort(function(a,b){return a.compareDocumentPosition(b) & 4 ? -1 : 1;})"
                                 ".map(function(e){return e.id;}).join(' ')")
                      .arg(quoted.join(',')));
  std::vector<std::string> sorted;
  for (const QString& id : order.split(' ', Qt::SkipEmptyParts)) sorted.push_back(id.toStdString());
  return sorted;
}

bool isFormControl(KeyedPane& pane, const std::string& id) {
  return evaluate(*pane.view, QStringLiteral("String(/^(INPUT|SELECT|TEXTAREA)$/.test(document.getElementById('%1').tagName))")
                                  .arg(QString::fromStdString(id))) == "true";
}

// From the field before the page, Tab walks the whole page and out of it. Every element whose
// click the program handles (its own list, not the page's markup) is a stop, in reading order,
// and Enter (Space on a form control, where Enter is no click) on one and Space on the next
// each give the program that element's click, once.
TEST(PageKeys, EveryControlThePageActsOnIsATabStopThatEnterAndSpacePress) {
  KeyedPane pane;
  for (int32_t page : everyPage()) {
    SCOPED_TRACE("page " + std::to_string(page));
    pane.forward = true;
    ASSERT_TRUE(pane.open(page));
    pane.forward = false;
    std::vector<std::string> expected = inReadingOrder(pane, pane.host.clickableIds());
    ASSERT_EQ(expected.size(), pane.host.clickableIds().size()) << "a handled element is missing from the view";

    pane.field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return pane.field->hasFocus(); }));
    std::vector<std::string> reached;
    bool useEnter = true;
    QString stop;
    for (int steps = 0; steps < 200; ++steps) {
      stop = tabOn(pane, stop);
      if (stop == "(outside)" || stop == "(stuck)") break;
      const std::string id = stop.toStdString();
      if (std::find(expected.begin(), expected.end(), id) == expected.end()) continue;
      if (std::find(reached.begin(), reached.end(), id) != reached.end()) break;   // came round again
      reached.push_back(id);
      const bool enter = useEnter && !isFormControl(pane, id);
      useEnter = !useEnter;
      pane.clicks.clear();
      if (enter) press(Qt::Key_Return, QStringLiteral("\r"));
      else press(Qt::Key_Space, QStringLiteral(" "));
      EXPECT_TRUE(waitFor([&] { return !pane.clicks.empty(); }, 10000)) << id << (enter ? " Enter" : " Space");
      EXPECT_EQ(pane.clicks, std::vector<std::string>{id}) << (enter ? "Enter" : "Space");
    }
    EXPECT_NE(stop.toStdString(), "(stuck)") << "Tab did not move on";
    EXPECT_EQ(reached, expected);
  }
}

// What a reader was told last had the focus: its role and name.
struct HeardFocus {
  QAccessible::Role role = QAccessible::NoRole;
  QString name;
};
HeardFocus heardFocus;

// The engine's items are built without run-time type information, which the sanitizer's check of
// a virtual call's object needs; the calls themselves are ordinary.
__attribute__((no_sanitize("vptr"))) void hearFocus(QAccessibleEvent* event, QAccessibleInterface* item) {
  if (event->type() == QAccessible::Focus && item && item->isValid())
    heardFocus = {item->role(), item->text(QAccessible::Name)};
}

// Whatever opens a page (here the program's own navigation, as a menu, the tree or a page's tab
// does), the keyboard goes into it, from wherever it was: the view has the focus, and within the
// page the heading, which a reader hears named as the document is (the shared component page
// too: its title follows its heading). The first Tab from there reaches the page's first control.
TEST(PageKeys, AnOpenedPageTakesTheFocusOnItsHeadingNamedAsItsTitle) {
  hvx::testing::ListeningBridge reader(&hearFocus);
  KeyedPane pane;
  struct Case {
    int32_t page;
    const char* name;
  };
  const Case cases[] = {{201, "Processor Test"}, {102, "Memory Information"}, {1, "HARDWARE"},
                        {302, "Memory General Information"}};
  for (const Case& c : cases) {
    const QString name = QString::fromUtf8(c.name);
    SCOPED_TRACE(c.name);
    pane.field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return pane.field->hasFocus(); }));
    ASSERT_TRUE(pane.open(c.page));
    EXPECT_TRUE(waitFor([&] { return focusedInPage(pane) == "tdTitleText"; }, 10000))
        << focusedInPage(pane).toStdString();
    EXPECT_TRUE(waitFor([&] { return heardFocus.name == name; }, 10000))
        << "heard " << heardFocus.name.toStdString() << " (role " << heardFocus.role << ")";
    EXPECT_EQ(evaluate(*pane.view, "document.title").toStdString(), c.name);
    EXPECT_EQ(tabOn(pane, QStringLiteral("tdTitleText")).toStdString(), "hdPrint");
  }
}

// Tabs on (back with `back`) from where the focus is until the element with this id has it;
// false when the focus left the page or came round without reaching it.
bool tabTo(KeyedPane& pane, const QString& id, bool back = false) {
  QString stop = focusedInPage(pane);
  for (int steps = 0; steps < 100 && stop != id; ++steps) {
    stop = tabOn(pane, stop, back);
    if (stop == "(outside)" || stop == "(stuck)") return false;
  }
  return stop == id;
}

// A user without a mouse goes from page to page and starts the ticked tests: the Hardware page's
// component by arrow keys and its View by Enter, a component page's tabs by Space and Enter, a
// test ticked by Space and Run Tests by Enter. Each lands where the mouse would.
TEST(PageKeys, TheHardwarePagesViewThePagesTabsAndRunTestsWorkByKeys) {
  KeyedPane pane;
  ASSERT_TRUE(pane.open(1));
  ASSERT_TRUE(tabTo(pane, "rgHardware0"));
  press(Qt::Key_Down);   // the next component: Memory
  ASSERT_TRUE(waitFor([&] { return pane.host.document()->getElementById("rgHardware1").checked(); }, 10000));
  ASSERT_TRUE(tabTo(pane, "imgView"));
  press(Qt::Key_Return, QStringLiteral("\r"));
  ASSERT_TRUE(waitFor([&] { return pane.host.mlngPageID() == 102 && pane.host.mbPageReady() && pane.bridge; }));

  ASSERT_TRUE(tabTo(pane, "tdTest"));
  press(Qt::Key_Space, QStringLiteral(" "));
  ASSERT_TRUE(waitFor([&] { return pane.host.mlngPageID() == 202 && pane.host.mbPageReady() && pane.bridge; }));

  ASSERT_TRUE(tabTo(pane, "chkFlood0"));
  press(Qt::Key_Space, QStringLiteral(" "));
  ASSERT_TRUE(waitFor([&] { return pane.host.document()->getElementById("chkFlood0").checked(); }, 10000));
  ASSERT_TRUE(tabTo(pane, "imgRunTest"));
  press(Qt::Key_Return, QStringLiteral("\r"));
  ASSERT_TRUE(waitFor([&] { return !pane.handlers.clicks.empty(); }, 10000));
  EXPECT_EQ(pane.handlers.clicks, std::vector<std::string>{"RunTest"});

  // Back up the page by Shift+Tab to its tabs: Enter on General Information.
  ASSERT_TRUE(tabTo(pane, "tdGeneralInfo", true));
  press(Qt::Key_Return, QStringLiteral("\r"));
  ASSERT_TRUE(waitFor([&] { return pane.host.mlngPageID() == 302 && pane.host.mbPageReady(); }));
}

// Whichever control of the page had the keyboard last, the page is entered at its ends: Tab from
// the control before it reaches the page's first control (Print), Shift+Tab from the control
// after it the page's last one, as a reader's user and a sighted one both expect.
TEST(PageKeys, TheFirstTabIntoThePageReachesItsFirstControlAndShiftTabItsLast) {
  KeyedPane pane;
  ASSERT_TRUE(pane.open(0));
  // The window's Tab stop after the page, made once the page's own widget stands.
  auto* after = new QLineEdit(&pane.window);
  pane.window.layout()->addWidget(after);
  after->show();
  struct Case {
    int32_t page;
    const char* leftAt;   // where the keyboard was in the page before it went out ("" the heading)
  };
  const Case cases[] = {{201, ""}, {201, "tdProperties"}, {201, "imgRunTest"}, {102, "tdGeneralInfo"}, {1, "imgView"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " left at " + c.leftAt);
    ASSERT_TRUE(pane.open(c.page));
    ASSERT_TRUE(waitFor([&] { return focusedInPage(pane) == "tdTitleText"; }, 10000));
    if (*c.leftAt) ASSERT_TRUE(tabTo(pane, QString::fromUtf8(c.leftAt)));
    const std::vector<std::string> controls = inReadingOrder(pane, pane.host.clickableIds());
    ASSERT_FALSE(controls.empty());

    pane.field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return pane.field->hasFocus(); }));
    EXPECT_EQ(tabOn(pane, QStringLiteral("(outside)")).toStdString(), "hdPrint");

    after->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return after->hasFocus(); }));
    const QString last = tabOn(pane, QStringLiteral("(outside)"), true);
    // The last stop is the last handled control, or a form control after it (a list, a box).
    EXPECT_TRUE(last.toStdString() == controls.back() || isFormControl(pane, last.toStdString()))
        << last.toStdString() << " (last handled control " << controls.back() << ")";
    press(Qt::Key_Tab);
    EXPECT_TRUE(waitFor([&] { return after->hasFocus(); }, 10000)) << "Tab from the page's last stop leaves it";
  }
}

// What a reader is told has the focus, in order: each item's role and name.
std::vector<HeardFocus> focusTold;
__attribute__((no_sanitize("vptr"))) void hearEveryFocus(QAccessibleEvent* event, QAccessibleInterface* item) {
  if (event->type() == QAccessible::Focus && item && item->isValid())
    focusTold.push_back({item->role(), item->text(QAccessible::Name)});
}

// The first Tab into a page from outside it puts the keyboard on Print, and a reader hears Print:
// the engine tells the page's document as the focus right after it, and Print is told again
// after that. Shift+Tab from after the page reaches its last control, told the same way.
TEST(PageKeys, TheFirstTabIntoThePageIsToldAsTheControlItReaches) {
  hvx::testing::ListeningBridge reader(&hearEveryFocus);
  platform::qt::tellControlsAfterTheirDocument();   // in front of the bridge, as the program has it
  KeyedPane pane;
  pane.forward = false;
  auto* after = new QLineEdit(&pane.window);
  pane.window.layout()->addWidget(after);
  after->show();
  ASSERT_TRUE(pane.open(201));
  struct Case {
    QLineEdit* from;
    bool back;
    const char* reached;
    const char* told;
  };
  const Case cases[] = {{pane.field, false, "hdPrint", "Print"}, {after, true, "imgSelectAllTests", "Select All"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    c.from->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return c.from->hasFocus(); }));
    focusTold.clear();
    ASSERT_EQ(tabOn(pane, QStringLiteral("(outside)"), c.back).toStdString(), c.reached);
    auto lastDocument = [] {
      for (auto it = focusTold.rbegin(); it != focusTold.rend(); ++it)
        if (it->role == QAccessible::WebDocument) return true;
      return false;
    };
    // The engine tells the document with the control; once it has, the control is told last.
    const bool told = waitFor([&] {
      return lastDocument() && focusTold.back().role == QAccessible::Button && focusTold.back().name == c.told;
    }, 10000);
    QStringList heard;
    for (const HeardFocus& f : focusTold) heard << QStringLiteral("%1 %2").arg(f.role).arg(f.name);
    EXPECT_TRUE(told) << "told in turn: " << heard.join(", ").toStdString();
  }
}

// The colour of a CSS "rgb(r, g, b)" or "rgba(r, g, b, a)" text.
QColor cssColour(const QString& text) {
  static const QRegularExpression numbers(QStringLiteral("([0-9.]+)"));
  std::vector<double> v;
  for (auto it = numbers.globalMatch(text); it.hasNext();) v.push_back(it.next().captured(1).toDouble());
  return v.size() >= 3 ? QColor(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2])) : QColor();
}

// The focus mark of each control, as the page draws it when Tab reaches it: its outline colour
// against every colour of what lies under the ring (the control's surroundings, or the control
// itself for a ring drawn inside it; each stop of a gradient), all as the page computes them.
TEST(PageKeys, EveryControlsFocusMarkHasThreeToOneContrastWithWhatSurroundsIt) {
  KeyedPane pane;
  pane.forward = false;
  const char* mark = R"JS((function(){var e=document.activeElement; if(!e||e===document.body) return '';
    var cs=getComputedStyle(e); if (cs.outlineStyle==='none'||parseFloat(cs.outlineWidth)<1) return 'none';
    var cols=[]; for (var n=parseFloat(cs.outlineOffset)<0?e:e.parentElement; n; n=n.parentElement) {
      var b=getComputedStyle(n); var m=b.backgroundImage&&b.backgroundImage!=='none'?b.backgroundImage.match(/rgba?\([^)]*\)/g):null;
      if (m) cols=cols.concat(m);
      if (!/^(transparent|rgba\(0, 0, 0, 0\))$/.test(b.backgroundColor)) { cols.push(b.backgroundColor); break; }
      if (m) break; }
    if (!cols.length) cols.push('rgb(255, 255, 255)');
    return cs.outlineColor+'|'+cols.join(';');})())JS";
  int marks = 0;
  for (int32_t page : {0, 1, 102, 201, 203, 208, 302}) {
    SCOPED_TRACE("page " + std::to_string(page));
    ASSERT_TRUE(pane.open(page));
    pane.field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return pane.field->hasFocus(); }));
    QString stop;
    std::vector<QString> seen;
    for (int steps = 0; steps < 100; ++steps) {
      stop = tabOn(pane, stop);
      if (stop == "(outside)" || stop == "(stuck)") break;
      if (stop.isEmpty()) continue;   // on its way between two stops, the page holds none
      if (std::find(seen.begin(), seen.end(), stop) != seen.end()) break;
      seen.push_back(stop);
      const QString drawn = evaluate(*pane.view, mark);
      SCOPED_TRACE(stop.toStdString() + ": " + drawn.toStdString());
      ASSERT_NE(drawn, "none") << "no focus mark";
      const QStringList parts = drawn.split('|');
      ASSERT_EQ(parts.size(), 2);
      const QColor ring = cssColour(parts[0]);
      for (const QString& around : parts[1].split(';')) {
        EXPECT_GE(testsupport::contrastRatio(ring, cssColour(around)), 3.0) << around.toStdString();
      }
      ++marks;
    }
  }
  EXPECT_GT(marks, 20) << "the pages' controls were reached";
}

// Each item below the view with its role, by name.
__attribute__((no_sanitize("vptr"))) void collectRoles(QAccessibleInterface* item, std::map<QString, QAccessible::Role>& roles,
                                                       int depth) {
  if (!item || !item->isValid() || depth > 40) return;
  const QAccessible::Role role = item->role();
  if (role == QAccessible::Button || role == QAccessible::Link) roles[item->text(QAccessible::Name)] = role;
  for (int i = 0; i < item->childCount(); ++i) collectRoles(item->child(i), roles, depth + 1);
}

// A reader hears each of the page's controls as what it does, named by its caption or picture's
// words: the pictures and Print as buttons, the page tabs and the tool as links.
TEST(PageKeys, AReaderHearsEachControlAsAButtonOrALinkNamedByItsCaption) {
  hvx::testing::ListeningBridge reader;
  KeyedPane pane;
  struct Control {
    int32_t page;
    const char* name;
    QAccessible::Role role;
  };
  const Control controls[] = {
      {208, "Print", QAccessible::Button},      {208, "Run Tests", QAccessible::Button},
      {208, "Select All", QAccessible::Button}, {208, "Properties", QAccessible::Link},
      {208, "Tests", QAccessible::Link},        {208, "General Information", QAccessible::Link},
      {208, "Open the network-card tool", QAccessible::Link},
      {1, "View", QAccessible::Button},
  };
  int32_t shown = -1;
  std::map<QString, QAccessible::Role> roles;
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    if (c.page != shown) {
      ASSERT_TRUE(pane.open(c.page));
      shown = c.page;
    }
    const QString name = QString::fromUtf8(c.name);
    EXPECT_TRUE(waitFor([&] {
      roles.clear();
      collectRoles(QAccessible::queryAccessibleInterface(pane.view), roles, 0);
      return roles.count(name) > 0;
    }, 10000));
    EXPECT_EQ(roles[name], c.role);
  }
}

}  // namespace
}  // namespace hvx::desk
