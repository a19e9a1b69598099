/*
 * Tests PageDocument by parsing HTML into a page, finding elements by id, name and tag, and
 * editing their text, markup, attributes and options through Element handles. A handle comes from
 * the page and goes stale once its node is removed, replaced or the page is destroyed, after which
 * reads give empty results and writes do nothing. A change listener on the page hears each edit,
 * and html() serialises the page so that it can be parsed again.
 */
#include "desk/pages/page_document.h"

#include <gtest/gtest.h>

using hvx::desk::Element;
using hvx::desk::PageDocument;

namespace {

// Shared page: a row holding one cell, two check boxes of the same name with only the first
// checked, and a select whose second option is selected. Each test parses a fresh copy, so no edit
// carries over between tests.
const char* kPage = R"(<html><head><title>t</title></head><body>
<table><tr id="LaunchRow"><td id="tdTitleText">old</td></tr></table>
<input type="checkbox" id="chk1" name="TestBoxes" value="1" checked>
<input type="checkbox" id="chk2" name="TestBoxes" value="2">
<select id="cmbDrive"><option value="C">C:</option><option value="D" selected>D:</option></select>
</body></html>)";

TEST(PageDocument, FindsElementsByIdNameAndTag) {
  auto page = PageDocument::fromHtml(kPage);
  EXPECT_EQ(page->getElementById("tdTitleText").innerText(), "old");
  EXPECT_FALSE(page->getElementById("missing").valid());
  auto boxes = page->getElementsByName("TestBoxes");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[0].checked());
  EXPECT_FALSE(boxes[1].checked());
  // The tag is asked for in capitals while the markup has lowercase input tags, yet both boxes are
  // found.
  EXPECT_EQ(page->getElementsByTagName("INPUT").size(), 2u);
}

TEST(PageDocument, InnerHtmlIsParsedAndInnerTextStaysText) {
  auto page = PageDocument::fromHtml(kPage);
  auto cell = page->getElementById("tdTitleText");
  cell.setInnerHTML("<b id='bold'>Processor</b> Information");
  EXPECT_EQ(page->getElementById("bold").innerText(), "Processor");
  EXPECT_EQ(cell.innerText(), "Processor Information");

  // Markup given as text stays literal text: no script element is created, and html() writes it
  // escaped.
  cell.setInnerText("<script>alert(1)</script>");
  EXPECT_EQ(cell.innerText(), "<script>alert(1)</script>");
  EXPECT_TRUE(page->getElementsByTagName("script").empty());
  EXPECT_NE(page->html().find("&lt;script&gt;"), std::string::npos);
}

TEST(PageDocument, HandlesTurnStaleWhenRemovedReplacedOrPageGone) {
  auto page = PageDocument::fromHtml(kPage);
  auto row = page->getElementById("LaunchRow");
  auto cell = page->getElementById("tdTitleText");
  // Removing the row makes stale both its own handle and the handle to the cell inside it.
  row.remove();
  EXPECT_FALSE(row.valid());
  EXPECT_FALSE(cell.valid());           // inside the removed row
  cell.setInnerText("ignored");         // no effect, no crash
  EXPECT_EQ(cell.innerText(), "");

  auto body = page->body();
  auto box = page->getElementById("chk1");
  // Replacing the body's markup makes stale every handle to the body's old children.
  body.setInnerHTML("<p id='new'>x</p>");
  EXPECT_FALSE(box.valid());
  auto fresh = page->getElementById("new");
  EXPECT_TRUE(fresh.valid());
  // Destroying the page leaves the handle in place but invalid, and the write that follows must
  // simply be ignored.
  page.reset();                         // the page has been replaced
  EXPECT_FALSE(fresh.valid());
  fresh.setAttribute("class", "x");
}

TEST(PageDocument, CheckedDisabledAndSelectOptions) {
  auto page = PageDocument::fromHtml(kPage);
  auto box = page->getElementById("chk2");
  box.setChecked(true);
  box.setDisabled(true);
  EXPECT_TRUE(box.checked());
  EXPECT_TRUE(box.disabled());
  box.setChecked(false);
  EXPECT_FALSE(box.checked());

  auto combo = page->getElementById("cmbDrive");
  EXPECT_EQ(combo.selectedIndex(), 1);
  EXPECT_EQ(combo.value(), "D");
  // With no options left, selectedIndex is -1. When none of the new options is marked, value falls
  // back to the first one, and setValue("F") moves the selection to index 1.
  combo.clearOptions();
  EXPECT_EQ(combo.selectedIndex(), -1);
  combo.addOption("E: <usb>", "E");
  combo.addOption("F:", "F");
  EXPECT_EQ(combo.value(), "E");        // first option shows when none is marked
  combo.setValue("F");
  EXPECT_EQ(combo.selectedIndex(), 1);
  EXPECT_EQ(combo.options()[0].text, "E: <usb>");
}

TEST(PageDocument, ReportsEveryChange) {
  auto page = PageDocument::fromHtml(kPage);
  std::vector<std::string> changed;
  page->setChangeListener([&](const Element& e) { changed.push_back(e.id()); });
  page->getElementById("tdTitleText").setInnerText("a");
  page->getElementById("chk2").setChecked(true);
  // A change is reported even when the value does not change. The removal is reported with an
  // empty id.
  page->getElementById("chk2").setChecked(true);   // attribute set again still reports
  page->getElementById("LaunchRow").remove();
  EXPECT_EQ(changed, (std::vector<std::string>{"tdTitleText", "chk2", "chk2", ""}));
}

TEST(PageDocument, LoadFileFailsCleanlyOnMissingFile) {
  // A missing file gives a null page rather than an error.
  EXPECT_EQ(PageDocument::loadFile("/nonexistent/page.htm"), nullptr);
}

}  // namespace

namespace {

// parent() walks up the tree and is invalid above the html element. After the row is removed, the
// cell has neither markup nor parent.
TEST(PageDocument, OuterHtmlAndParentLetAViewFindTheNearestElementWithAnId) {
  auto page = PageDocument::fromHtml(kPage);
  Element cell = page->getElementById("tdTitleText");
  EXPECT_EQ(cell.outerHTML(), "<td id=\"tdTitleText\">old</td>");
  EXPECT_EQ(cell.parent().id(), "LaunchRow");
  EXPECT_EQ(cell.parent().parent().tagName(), "table");
  Element top = page->getElementsByTagName("html").front();
  EXPECT_FALSE(top.parent().valid());
  cell.parent().remove();
  EXPECT_EQ(cell.outerHTML(), "");
  EXPECT_FALSE(cell.parent().valid());
}

// The operations the page pane performs, on a real test page beside the program.
TEST(PageDocument, OperationsOnARealTestPage) {
  // HVX_PAGES_DIR must be defined at build time and point at the program's page files.
  auto page = PageDocument::loadFile(std::string(HVX_PAGES_DIR) + "/Test/TestHDD.htm");
  ASSERT_TRUE(page);
  Element quick = page->getElementById("chkQuickTest");
  ASSERT_TRUE(quick.valid());
  EXPECT_EQ(quick.attribute("name"), "chkQuickTest");
  quick.setChecked(true);
  quick.setDisabled(true);
  EXPECT_TRUE(quick.checked());
  EXPECT_TRUE(quick.disabled());
  Element drives = page->getElementById("cmbDrive");
  drives.addOption("C:\\", "2");
  drives.addOption("D:\\", "3");
  drives.setSelectedIndex(1);
  EXPECT_EQ(drives.value(), "3");
  page->getElementById("divTestLog").setInnerHTML("<p>Quick Test on Drive C: OK</p>");
  page->getElementById("tdTitleText").setInnerHTML("Hard Disk Drives Test");
  // What the program wrote survives a round trip through the serialised page.
  auto again = PageDocument::fromHtml(page->html());
  // Checked, disabled and selected are written into the serialised markup, so the state read back
  // matches what was set.
  EXPECT_TRUE(again->getElementById("chkQuickTest").checked());
  EXPECT_TRUE(again->getElementById("chkQuickTest").disabled());
  EXPECT_EQ(again->getElementById("cmbDrive").selectedIndex(), 1);
  EXPECT_EQ(again->getElementById("divTestLog").innerText(), "Quick Test on Drive C: OK");
  EXPECT_EQ(again->getElementById("tdTitleText").innerText(), "Hard Disk Drives Test");
}

}  // namespace
