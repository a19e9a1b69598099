#include "desk/pages/page_document.h"

#include <gtest/gtest.h>

using hvx::desk::Element;
using hvx::desk::PageDocument;

namespace {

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
  EXPECT_EQ(page->getElementsByTagName("INPUT").size(), 2u);
}

TEST(PageDocument, InnerHtmlIsParsedAndInnerTextStaysText) {
  auto page = PageDocument::fromHtml(kPage);
  auto cell = page->getElementById("tdTitleText");
  cell.setInnerHTML("<b id='bold'>Processor</b> Information");
  EXPECT_EQ(page->getElementById("bold").innerText(), "Processor");
  EXPECT_EQ(cell.innerText(), "Processor Information");

  cell.setInnerText("<script>alert(1)</script>");
  EXPECT_EQ(cell.innerText(), "<script>alert(1)</script>");
  EXPECT_TRUE(page->getElementsByTagName("script").empty());
  EXPECT_NE(page->html().find("&lt;script&gt;"), std::string::npos);
}

TEST(PageDocument, HandlesTurnStaleWhenRemovedReplacedOrPageGone) {
  auto page = PageDocument::fromHtml(kPage);
  auto row = page->getElementById("LaunchRow");
  auto cell = page->getElementById("tdTitleText");
  row.remove();
  EXPECT_FALSE(row.valid());
  EXPECT_FALSE(cell.valid());           // inside the removed row
  cell.setInnerText("ignored");         // no effect, no crash
  EXPECT_EQ(cell.innerText(), "");

  auto body = page->body();
  auto box = page->getElementById("chk1");
  body.setInnerHTML("<p id='new'>x</p>");
  EXPECT_FALSE(box.valid());
  auto fresh = page->getElementById("new");
  EXPECT_TRUE(fresh.valid());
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
  page->getElementById("chk2").setChecked(true);   // attribute set again still reports
  page->getElementById("LaunchRow").remove();
  EXPECT_EQ(changed, (std::vector<std::string>{"tdTitleText", "chk2", "chk2", ""}));
}

TEST(PageDocument, LoadFileFailsCleanlyOnMissingFile) {
  EXPECT_EQ(PageDocument::loadFile("/nonexistent/page.htm"), nullptr);
}

}  // namespace
