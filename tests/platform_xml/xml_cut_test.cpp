// Cutting outside XML to a budget: whole elements at the chosen depth are kept, the note marks
// the cut, open elements are closed, and the result parses; a text within the budget is left as
// it is.
#include <gtest/gtest.h>

#include "platform/xml/xml_cut.h"
#include "platform/xml/xml_safe_parse.h"

namespace hvx::xml {
namespace {

std::string entries(int count) {
  std::string text = "<?xml version=\"1.0\"?>\n<!-- list --><LIST a=\"x>y\">";
  for (int i = 0; i < count; ++i) text += "<E><N>" + std::to_string(i) + "</N><V/></E>";
  return text + "</LIST>";
}

TEST(CutXml, WholeEntriesWithinTheBudgetThenTheNote) {
  const std::string text = entries(5);
  EXPECT_EQ(cutToLimits(text, {text.size(), 16, 2}, kCutMark), std::nullopt) << "within: used as it is";

  struct Case {
    const char* what;
    CutLimits limits;
    int kept;
  };
  const std::string head = "<?xml version=\"1.0\"?>\n<!-- list --><LIST a=\"x>y\">";
  const std::size_t entryBytes = std::string("<E><N>0</N><V/></E>").size();
  const std::size_t frame = head.size() + kCutMark.size() + std::string("</LIST>").size();
  const Case cases[] = {
      {"elements: root and two entries of three", {text.size(), 7, 2}, 2},
      {"elements: one more than two entries", {text.size(), 9, 2}, 2},
      {"bytes: exactly three entries", {frame + 3 * entryBytes, 100, 2}, 3},
      {"bytes: one short of three entries", {frame + 3 * entryBytes - 1, 100, 2}, 2},
      {"room for the root alone", {frame, 100, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto cut = cutToLimits(text, c.limits, kCutMark);
    ASSERT_TRUE(cut.has_value());
    std::string expected = head;
    for (int i = 0; i < c.kept; ++i) expected += "<E><N>" + std::to_string(i) + "</N><V/></E>";
    EXPECT_EQ(*cut, expected + std::string(kCutMark) + "</LIST>");
    EXPECT_LE(cut->size(), c.limits.maxBytes);
    const ParseResult parsed = parseText(*cut);
    ASSERT_TRUE(parsed) << parsed.error;
    EXPECT_TRUE(hasCutMark(parsed.document.get()));
  }
  EXPECT_EQ(cutToLimits(text, {head.size(), 100, 2}, kCutMark), std::string()) << "not even the root fits";
  EXPECT_FALSE(hasCutMark(parseText(text).document.get()));
}

// A file's description: whole lines inside CONTENT, the open elements closed after the note.
TEST(CutXml, DeeperCutKeepsWholeLinesAndClosesWhatIsOpen) {
  std::string text = "<FILE><LOCATION>/etc/hosts</LOCATION><CONTENT>";
  for (int i = 0; i < 1000; ++i) text += "<LINE>line " + std::to_string(i) + "</LINE>";
  text += "</CONTENT></FILE>";
  const auto cut = cutToLimits(text, {text.size(), 102, 3}, "<LINE>cut</LINE>");
  ASSERT_TRUE(cut.has_value());
  EXPECT_NE(cut->find("<LINE>line 98</LINE><LINE>cut</LINE></CONTENT></FILE>"), std::string::npos) << *cut;
  EXPECT_TRUE(parseText(*cut));
  // At depth 2 the one CONTENT cannot be kept whole: only LOCATION stays.
  const auto shallow = cutToLimits(text, {text.size(), 101, 2}, "");
  ASSERT_TRUE(shallow.has_value());
  EXPECT_EQ(*shallow, "<FILE><LOCATION>/etc/hosts</LOCATION></FILE>");
}

}  // namespace
}  // namespace hvx::xml
