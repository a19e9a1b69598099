#include "cleanup/cleanup_list_parser.h"

#include <algorithm>
#include <cstdint>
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

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// <root><entry><name>item</name>...</entry>...</root>, one entry per item of every list.
std::string writeEntries(const std::string& root, const std::string& entry, const std::vector<std::string>& names,
                         const std::vector<std::string>& itemLists) {
  std::vector<std::vector<std::string>> lists;
  size_t count = SIZE_MAX;
  for (const std::string& list : itemLists) {
    lists.push_back(platform::splitItemList(list));
    count = std::min(count, lists.back().size());
  }
  std::string out = "<" + root + ">";
  for (size_t n = 0; n < count; ++n) {
    out += "<" + entry + ">";
    for (size_t i = 0; i < names.size(); ++i) out += "<" + names[i] + ">" + escaped(lists[i][n]) + "</" + names[i] + ">";
    out += "</" + entry + ">";
  }
  return out + "</" + root + ">";
}

}  // namespace

std::string ProgramsListXml(const std::string& names, const std::string& uninstall, const std::string& keys) {
  return writeEntries("PROGRAMS", "P", {"TITLE", "ADDRESS", "REGKEY"}, {names, uninstall, keys});
}

std::string ShortcutsListXml(const std::string& paths, const std::string& targets) {
  return writeEntries("SHORTCUTS", "S", {"NAME", "TARGET"}, {paths, targets});
}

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
