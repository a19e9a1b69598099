#include "desk/tools/cleanup_list_parser.h"

#include <vector>

#include "platform/item_list.h"
#include "platform/xml/xml_safe_parse.h"

namespace hvx::desk {
namespace {

// One list per wanted child name; each entry (element child of the root) gives one item to
// every list, empty when the entry lacks that child; the later of two equal children counts.
std::vector<std::string> parseEntries(const std::string& text, const std::vector<std::string>& names) {
  std::vector<std::vector<std::string>> lists(names.size());
  const xml::ParseResult parsed = xml::parseText(text);
  // An answer that declares a document type or entities is refused, not read.
  if (parsed && parsed.document->intSubset == nullptr) {
    const xmlNode* root = xml::documentElement(parsed.document.get());
    for (const xmlNode* entry = root ? xml::firstChildElement(root) : nullptr; entry;
         entry = xml::nextSiblingElement(entry)) {
      std::vector<std::string> values(names.size());
      for (const xmlNode* child = xml::firstChildElement(entry); child; child = xml::nextSiblingElement(child))
        for (size_t i = 0; i < names.size(); ++i)
          if (xml::nameOf(child) == names[i]) values[i] = xml::textOf(child);
      for (size_t i = 0; i < names.size(); ++i) lists[i].push_back(values[i]);
    }
  }
  std::vector<std::string> out;
  for (const auto& list : lists) out.push_back(platform::joinItemList(list));
  return out;
}

}  // namespace

void CCleanUPToolsXMLParse::ARParseXML() {
  const auto lists = parseEntries(programsXml_, {"TITLE", "ADDRESS", "REGKEY"});
  name_ = lists[0];
  path_ = lists[1];
  regId_ = lists[2];
}

void CCleanUPToolsXMLParse::SMParseXML() {
  const auto lists = parseEntries(shortcutsXml_, {"NAME", "TARGET"});
  smName_ = lists[0];
  smTarget_ = lists[1];
}

}  // namespace hvx::desk
