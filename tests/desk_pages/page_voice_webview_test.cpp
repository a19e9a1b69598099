// What a screen reader is given of a page's changes, in a real web view offscreen: the shown tab
// is described as the current page, and Select All's report is in the page's status region and
// describes the button.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>

#include <string>
#include <vector>

#include "desk/pages/fill_in_table.h"
#include "desk/pages/page_host.h"
#include "desk/pages/page_table.h"
#include "desk/pages/web_page_view.h"
#include "pane_services.h"
#include "tests/support/listening_bridge.h"
#include "tests/support/webview_support.h"

namespace hvx::desk {
namespace {

using hvx::testsupport::evaluate;
using hvx::testsupport::waitFor;

struct WebPane : testing::PaneServices {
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

  // A box the user ticks: the report no longer holds.
  evaluate(pane.view, "document.getElementById('chkFlood0').click(); 'clicked'");
  EXPECT_TRUE(waitFor([&] {
    return evaluate(pane.view, "document.getElementById('pSelectAllStatus').textContent").isEmpty();
  }, 10000));
  EXPECT_TRUE(waitFor([&] { return describedAs(pane, QAccessible::Button, "Select All") == hint; }, 10000));
}

}  // namespace
}  // namespace hvx::desk
