// The document layer: element building, literal sanitised text and the guarded parser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <libxml/parser.h>

#include "platform/xml/xml_document.h"
#include "platform/xml/xml_safe_parse.h"
#include "platform/xml/xml_text.h"

namespace hvx::xml {
namespace {

TEST(SanitizeText, KeepsValidTextAndRepairsTheRest) {
  struct Case {
    std::string raw;
    std::string clean;
    const char* what;
  };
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
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    DocumentPtr doc = createDocument();
    NodePtr root = createElement(doc.get(), "ROOT");
    xmlNode* rootNode = appendToDocument(doc.get(), root);
    ASSERT_NE(rootNode, nullptr);
    std::string raw(1 + random() % 64, '\0');
    for (char& c : raw) c = static_cast<char>(random() % 256);
    if (round == 0) raw = "&amp; <b>x</b> &unknown; ]]> \"'";
    xmlNode* value = appendTextElement(rootNode, "VALUE", raw);
    ASSERT_NE(value, nullptr);
    const ParseResult back = parseText(serialize(doc.get()));
    ASSERT_TRUE(back) << back.error;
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
  setText(a, "");
  EXPECT_EQ(a->children, nullptr);
}

TEST(Document, ElementsAndTheDocumentElement) {
  DocumentPtr doc = createDocument();
  EXPECT_EQ(documentElement(doc.get()), nullptr);
  for (const char* bad : {"", "1ABC", "A B", "A<B"}) EXPECT_FALSE(createElement(doc.get(), bad)) << bad;

  NodePtr root = createElement(doc.get(), "ROOT");
  xmlNode* rootNode = appendToDocument(doc.get(), root);
  EXPECT_EQ(documentElement(doc.get()), rootNode);
  EXPECT_FALSE(root);

  NodePtr second = createElement(doc.get(), "SECOND");
  EXPECT_EQ(appendToDocument(doc.get(), second), nullptr) << "a document has one root";
  EXPECT_TRUE(second) << "the refused element stays with the caller";
  EXPECT_NE(appendChild(rootNode, second), nullptr);
  appendTextElement(rootNode, "THIRD", "3");
  EXPECT_EQ(nameOf(nextSiblingElement(firstChildElement(rootNode))), "THIRD");
}

TEST(SafeParse, RefusesExternalEntitiesDtdLoadingAndOversizedInput) {
  const std::string dir = ::testing::TempDir() + "/xml-safe-parse";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/secret.txt") << "SECRET";
  std::ofstream(dir + "/external.dtd") << "<!ENTITY fromDtd \"LOADED\">";

  const std::string entity = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + dir + "/secret.txt\">]><r>&x;</r>";
  const std::string dtd = "<!DOCTYPE r SYSTEM \"file://" + dir + "/external.dtd\"><r>&fromDtd;</r>";
  // Also when another component of the process has switched on entity substitution and
  // external subsets for its own documents, as style-sheet code often does.
  for (bool permissiveDefaults : {false, true}) {
    const int oldSubstitute = xmlSubstituteEntitiesDefault(permissiveDefaults ? 1 : 0);
    const int oldLoad = xmlLoadExtDtdDefaultValue;
    xmlLoadExtDtdDefaultValue = permissiveDefaults ? 1 : 0;
    const ParseResult withEntity = parseText(entity);
    const ParseResult withDtd = parseText(dtd);
    xmlSubstituteEntitiesDefault(oldSubstitute);
    xmlLoadExtDtdDefaultValue = oldLoad;
    ASSERT_TRUE(withEntity) << withEntity.error;
    EXPECT_EQ(textOf(documentElement(withEntity.document.get())).find("SECRET"), std::string::npos) << permissiveDefaults;
    if (withDtd) {
      EXPECT_EQ(textOf(documentElement(withDtd.document.get())).find("LOADED"), std::string::npos) << permissiveDefaults;
    }
  }

  const ParseResult network = parseText("<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\"><r/>");
  EXPECT_TRUE(network) << network.error;

  EXPECT_FALSE(parseText(std::string(2000, ' ') + "<r/>", 1000));
  EXPECT_TRUE(parseText("<r>ok</r>", 1000));

  const ParseResult broken = parseText("<r><unclosed></r>");
  EXPECT_FALSE(broken);
  EXPECT_NE(broken.error.find("line 1"), std::string::npos) << broken.error;
}

TEST(SafeParse, FilesAreCappedBeforeTheyAreRead) {
  const std::string dir = ::testing::TempDir() + "/xml-safe-file";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/small.xml") << "<BATCH><TEST>1</TEST></BATCH>";
  std::ofstream(dir + "/large.xml") << "<r>" << std::string(5000, 'x') << "</r>";
  const ParseResult small = parseFile(dir + "/small.xml");
  ASSERT_TRUE(small) << small.error;
  EXPECT_EQ(nameOf(documentElement(small.document.get())), "BATCH");
  EXPECT_FALSE(parseFile(dir + "/large.xml", 4096));
  EXPECT_TRUE(parseFile(dir + "/large.xml", 8192));
  EXPECT_FALSE(parseFile(dir + "/missing.xml"));
  EXPECT_FALSE(parseFile(dir)) << "a folder is not a document";
}

}  // namespace
}  // namespace hvx::xml
