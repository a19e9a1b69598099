// The document layer: element building, literal sanitised text and the guarded parser.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include <libxml/parser.h>

#include "platform/xml/xml_document.h"
#include "platform/xml/xml_safe_parse.h"
#include "platform/xml/xml_text.h"

namespace hvx::xml {
namespace {

// Valid UTF-8 and the three allowed whitespace controls pass through unchanged. Other C0 controls
// and the two noncharacters are dropped. Each byte of a sequence that cannot be decoded is
// replaced by its own U+FFFD rather than one replacement for the whole sequence, which is why some
// repaired outputs hold two, three or four replacements.
TEST(SanitizeText, KeepsValidTextAndRepairsTheRest) {
  struct Case {
    std::string raw;
    std::string clean;
    const char* what;
  };
  // The control-character case passes its length because the raw text holds a NUL byte; built from
  // the literal alone, the string would stop after "a".
  const Case cases[] = {
      {"plain ASCII", "plain ASCII", "ASCII"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xBE", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xBE", "2-, 3- and 4-byte UTF-8"},
      {"a\tb\nc\rd", "a\tb\nc\rd", "TAB, LF and CR stay"},
      {std::string("a\0b\x01\x1F\x7F", 6), "ab\x7F", "C0 controls dropped, DEL allowed"},
      {"\xEF\xBF\xBE\xEF\xBF\xBFx", "x", "U+FFFE and U+FFFF dropped"},
      {"Latin-1 \xE9t\xE9", "Latin-1 \xEF\xBF\xBDt\xEF\xBF\xBD", "stray bytes become U+FFFD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "overlong form"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "encoded surrogate"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "above U+10FFFF"},
      {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD", "truncated sequence at the end"},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitizeText(c.raw), c.clean) << c.what;
}

TEST(Document, TextIsLiteralAndAnyBytesSerialiseToAParsableDocument) {
  // A fixed seed makes every run produce the same 200 byte strings, so a failing round can be
  // reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    DocumentPtr doc = createDocument();
    NodePtr root = createElement(doc.get(), "ROOT");
    xmlNode* rootNode = appendToDocument(doc.get(), root);
    ASSERT_NE(rootNode, nullptr);
    // The length runs from 1 to 64, so no round tests an empty value.
    std::string raw(1 + random() % 64, '\0');
    for (char& c : raw) c = static_cast<char>(random() % 256);
    // Round 0 swaps the random bytes for entity references, markup, a CDATA terminator and quotes,
    // each of which must come back as literal text rather than be interpreted.
    if (round == 0) raw = "&amp; <b>x</b> &unknown; ]]> \"'";
    xmlNode* value = appendTextElement(rootNode, "VALUE", raw);
    ASSERT_NE(value, nullptr);
    const ParseResult back = parseText(serialize(doc.get()));
    ASSERT_TRUE(back) << back.error;
    // The expected value is the sanitized input, so appendTextElement is checked to store exactly
    // what sanitizeText makes of the raw bytes, after a full serialize and parse round trip.
    EXPECT_EQ(textOf(firstChildElement(documentElement(back.document.get()), "VALUE")), sanitizeText(raw));
  }
}

TEST(Document, SetTextReplacesTheContent) {
  DocumentPtr doc = createDocument();
  NodePtr root = createElement(doc.get(), "A");
  xmlNode* a = appendToDocument(doc.get(), root);
  setText(a, "first");
  setText(a, "second");
  EXPECT_EQ(textOf(a), "second");
  // Setting empty text leaves the element with no child node at all, not an empty text node.
  setText(a, "");
  EXPECT_EQ(a->children, nullptr);
}

TEST(Document, ElementsAndTheDocumentElement) {
  DocumentPtr doc = createDocument();
  EXPECT_EQ(documentElement(doc.get()), nullptr);
  // Each of these is not an XML name, because it is empty, starts with a digit, or holds a space
  // or '<'. A refused name yields an empty NodePtr instead of an element.
  for (const char* bad : {"", "1ABC", "A B", "A<B"}) EXPECT_FALSE(createElement(doc.get(), bad)) << bad;

  NodePtr root = createElement(doc.get(), "ROOT");
  xmlNode* rootNode = appendToDocument(doc.get(), root);
  EXPECT_EQ(documentElement(doc.get()), rootNode);
  // Appending moves ownership into the document, so the caller's NodePtr is empty afterwards.
  EXPECT_FALSE(root);

  NodePtr second = createElement(doc.get(), "SECOND");
  // A refused append leaves ownership with the caller, so the same NodePtr can still be appended
  // as a child on the next line.
  EXPECT_EQ(appendToDocument(doc.get(), second), nullptr) << "a document has one root";
  EXPECT_TRUE(second) << "the refused element stays with the caller";
  EXPECT_NE(appendChild(rootNode, second), nullptr);
  appendTextElement(rootNode, "THIRD", "3");
  // Children keep their order of appending: SECOND is the first element child and THIRD follows
  // it.
  EXPECT_EQ(nameOf(nextSiblingElement(firstChildElement(rootNode))), "THIRD");
}

TEST(SafeParse, RefusesEveryDtdAndEntityDeclarationAndOversizedInput) {
  const std::string dir = ::testing::TempDir() + "/xml-safe-parse";
  std::filesystem::create_directories(dir);
  // These files give the documents below something real to pull in; each document must still be
  // refused before any of them is read.
  std::ofstream(dir + "/secret.txt") << "SECRET";
  std::ofstream(dir + "/external.dtd") << "<!ENTITY fromDtd \"LOADED\">";

  // A 170 KB document whose one 50 kB entity is used 40,000 times: gigabytes once expanded.
  std::string expansion = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY big \"" + std::string(50000, 'x') + "\">]><r>";
  // Full expansion would need 40,000 × 50,000 = 2,000,000,000 bytes, so a parser that expanded
  // entities would not finish within the one-second bound below.
  for (int i = 0; i < 40000; ++i) expansion += "&big;";
  expansion += "</r>";
  const std::string documents[] = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + dir + "/secret.txt\">]><r>&x;</r>",
      "<!DOCTYPE r SYSTEM \"file://" + dir + "/external.dtd\"><r>&fromDtd;</r>",
      "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\"><r/>",
      "<!-- a comment first --><!DOCTYPE r><r/>",
      expansion,
  };
  // Also when another component of the process has switched on entity substitution and
  // external subsets for its own documents, as style-sheet code often does.
  for (bool permissiveDefaults : {false, true}) {
    // Entity substitution and external-DTD loading are process-wide libxml2 defaults. The old
    // values are saved here and put back after the loop so they do not leak into later tests.
    const int oldSubstitute = xmlSubstituteEntitiesDefault(permissiveDefaults ? 1 : 0);
    const int oldLoad = xmlLoadExtDtdDefaultValue;
    xmlLoadExtDtdDefaultValue = permissiveDefaults ? 1 : 0;
    for (const std::string& document : documents) {
      const auto start = std::chrono::steady_clock::now();
      const ParseResult parsed = parseText(document);
      EXPECT_FALSE(parsed) << document.substr(0, 60);
      // The same message covers all five documents, including a DOCTYPE with no declarations that
      // comes after a comment.
      EXPECT_EQ(parsed.error, "the document declares a DTD or entities, which are not accepted");
      // Finishing within a second shows the refusal comes before any expansion or fetch.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    xmlSubstituteEntitiesDefault(oldSubstitute);
    xmlLoadExtDtdDefaultValue = oldLoad;
  }
  // The same document in UTF-16 is not read past its first bytes either.
  EXPECT_EQ(parseText(std::string("\xFF\xFE<\0r\0/\0>\0", 10)).error, "the document is not UTF-8 text (it holds NUL bytes)");

  // The limit is on the raw length: 2,004 bytes of mostly whitespace exceed 1,000, while the
  // nine-byte document below passes.
  EXPECT_FALSE(parseText(std::string(2000, ' ') + "<r/>", 1000));
  EXPECT_TRUE(parseText("<r>ok</r>", 1000));
  // Markup-like text in comments, CDATA and quoted values is no markup.
  EXPECT_TRUE(parseText("<r a=\"x>y\"><!-- <!ENTITY> --><![CDATA[<!DOCTYPE x>]]></r>"));

  const ParseResult broken = parseText("<r><unclosed></r>");
  EXPECT_FALSE(broken);
  // A parse error names its position, so the error text must contain the line.
  EXPECT_NE(broken.error.find("line 1"), std::string::npos) << broken.error;
  // Empty input and input of only whitespace get the same message.
  EXPECT_EQ(parseText("").error, "the document is empty");
  EXPECT_EQ(parseText(" \n").error, "the document is empty");
}

// The budget is checked before the parser, whose duplicate-attribute check is quadratic:
// 100,000 attributes took 17.5 s.
TEST(SafeParse, ElementAndAttributeBudgets) {
  std::string attributes = "<a";
  for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
  attributes += "/>";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(parseText(attributes).error, "an element of the document has more than 256 attributes");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

  // Both limits are inclusive maxima, and the root counts as an element. Three elements with two
  // attributes pass; a fourth element or a third attribute is refused.
  ParseLimits small;
  small.maxElements = 3;
  small.maxAttributesPerElement = 2;
  EXPECT_TRUE(parseText("<r><a x='1' y='2'/><b/></r>", small));
  EXPECT_EQ(parseText("<r><a/><b/><c/></r>", small).error, "the document has more than 3 elements");
  EXPECT_EQ(parseText("<r><a x='1' y='2' z='3'/></r>", small).error,
            "an element of the document has more than 2 attributes");
}

TEST(SafeParse, FilesAreCappedBeforeTheyAreRead) {
  const std::string dir = ::testing::TempDir() + "/xml-safe-file";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/small.xml") << "<BATCH><TEST>1</TEST></BATCH>";
  std::ofstream(dir + "/large.xml") << "<r>" << std::string(5000, 'x') << "</r>";
  const ParseResult small = parseFile(dir + "/small.xml");
  ASSERT_TRUE(small) << small.error;
  EXPECT_EQ(nameOf(documentElement(small.document.get())), "BATCH");
  // The file holds 5,007 bytes, so a 4,096-byte cap refuses it and an 8,192-byte cap accepts it.
  EXPECT_FALSE(parseFile(dir + "/large.xml", 4096));
  EXPECT_TRUE(parseFile(dir + "/large.xml", 8192));
  EXPECT_FALSE(parseFile(dir + "/missing.xml"));
  EXPECT_FALSE(parseFile(dir)) << "a folder is not a document";
  // Flushing the unnamed stream creates the file with zero bytes, and the error names its path.
  std::ofstream(dir + "/empty.xml").flush();
  EXPECT_EQ(parseFile(dir + "/empty.xml").error, dir + "/empty.xml is empty");
  // Nothing ever writes to this FIFO, so a blocking open for reading would hang. Getting the "not
  // a regular file" error shows the file type is checked first.
  ASSERT_EQ(::mkfifo((dir + "/fifo.xml").c_str(), 0600), 0);
  EXPECT_EQ(parseFile(dir + "/fifo.xml").error, dir + "/fifo.xml is not a regular file");
  // mkfifo fails on an existing path, so the FIFO is removed to let the assertion pass on the next
  // run in the same temporary folder.
  std::filesystem::remove(dir + "/fifo.xml");
}

}  // namespace
}  // namespace hvx::xml
