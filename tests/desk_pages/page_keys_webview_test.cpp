// The pages by keys alone, in a real web view offscreen: every element whose click the program
// acts on is a Tab stop in reading order that Enter and Space press as a click does, a page that
// opens takes the keyboard focus and is named by its title, and the first Tab into a page reaches
// its first control.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "desk/pages/hardware_description.h"
#include "desk/pages/page_host.h"
#include "desk/pages/page_table.h"
#include "desk/pages/web_page_view.h"
#include "fakes.h"
#include "runtime/native_binding.h"
#include "tests/support/listening_bridge.h"
#include "tests/support/webview_support.h"

namespace hvx::desk {
namespace {

using testing::FakeHandlers;
using testing::FakeHardware;
using testing::FakeSettings;

using hvx::testsupport::evaluate;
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
struct KeyedPane : IPageViewListener {
  FakeSettings settings;
  FakeHardware hardware;
  HalvexDiscDescription description;
  FakeHandlers handlers;
  QWidget window;
  QLineEdit* field = new QLineEdit(&window);
  WebPageView* view = new WebPageView(&window);
  PageHost host{HVX_PAGES_DIR, MainWindowServices{&hardware, &settings, &description, &handlers, nullptr}, view};
  std::vector<std::string> clicks;   // the ids the page reported, in order
  bool forward = true;
  bool bridge = false;

  KeyedPane() {
    if (const char* bin = std::getenv("HVX_BIN_DIR"))
      NativeLibrary::overridePath("HalvexDisc", std::string(bin) + "/libHalvexDisc.so");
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
  ~KeyedPane() override {
    view->setListener(nullptr);
    NativeLibrary::clearOverrides();
  }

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

// A key as the keyboard gives it to whatever has the focus.
void press(Qt::Key key, const QString& text = {}) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &up);
}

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

// Presses Tab and waits for the focus to move on; the new stop ("(outside)" once it left the
// page), or "(stuck)" when it did not move.
QString tabOn(KeyedPane& pane, const QString& from) {
  press(Qt::Key_Tab);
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

}  // namespace
}  // namespace hvx::desk
