#include "cleanup/cleanup_list_parser.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "cleanup/cleanup_lists.h"
#include "platform/item_list.h"
#include "platform/xml/xml_cut.h"
#include "platform/xml/xml_safe_parse.h"

namespace hvx::cleanup {
namespace {

// The value of each wanted child of an entry; the later of two equal children counts.
std::vector<std::string> valuesOf(const xmlNode* entry, const std::vector<std::string>& names) {
  std::vector<std::string> values(names.size());
  for (const xmlNode* child = xml::firstChildElement(entry); child; child = xml::nextSiblingElement(child))
    for (size_t i = 0; i < names.size(); ++i)
      if (xml::nameOf(child) == names[i]) values[i] = xml::textOf(child);
  return values;
}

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
      const std::vector<std::string> values = valuesOf(entry, names);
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


// The first entry the window's item lists cannot hold, counted as parseEntries builds them (an
// item and its NUL, the closing NUL, nothing more once a list has ended at an empty value), with
// `reserved` bytes of the first list kept free; null when all fit.
xmlNode* firstEntryBeyond(xmlNode* root, const std::vector<std::string>& names, size_t reserved) {
  std::vector<size_t> used(names.size(), 1);
  std::vector<bool> ended(names.size(), false);
  used[0] += reserved;
  size_t kept = 0;
  for (xmlNode* each = xml::firstChildElement(root); each; each = xml::nextSiblingElement(each)) {
    const std::vector<std::string> values = valuesOf(each, names);
    bool fits = kept < kMaxCleanupListEntries;
    for (size_t i = 0; i < names.size(); ++i)
      if (!ended[i] && used[i] + values[i].size() + 1 > kCleanupListCapacity) fits = false;
    if (!fits) return each;
    for (size_t i = 0; i < names.size(); ++i) {
      if (ended[i]) continue;
      if (values[i].empty()) ended[i] = true;
      else used[i] += values[i].size() + 1;
    }
    ++kept;
  }
  return nullptr;
}

std::string fitEntries(std::string_view xml, const std::string& entry, const std::vector<std::string>& names) {
  // Each entry is an element and its children.
  const xml::CutLimits limits{kMaxCleanupListXmlBytes, kMaxCleanupListEntries * (names.size() + 1) + 1, 2};
  const std::optional<std::string> precut = xml::cutToLimits(xml, limits, {});
  const std::string_view text = precut ? std::string_view(*precut) : xml;
  const xml::ParseResult parsed = xml::parseText(text);
  xmlNode* root = parsed ? xml::documentElement(parsed.document.get()) : nullptr;
  if (root == nullptr || parsed.document->intSubset != nullptr) return std::string(text);
  if (!precut && firstEntryBeyond(root, names, 0) == nullptr) return std::string(xml);

  // Something is left out: the kept entries make room for the line that says so.
  for (xmlNode* node = firstEntryBeyond(root, names, kCleanupListCutLine.size() + 1); node != nullptr;) {
    xmlNode* next = node->next;
    xmlUnlinkNode(node);
    xmlFreeNode(node);
    node = next;
  }
  xml::appendTextElement(xml::appendTextElement(root, entry, ""), names[0], kCleanupListCutLine);
  return xml::serialize(parsed.document.get());
}

}  // namespace

std::string FitProgramsListXml(std::string_view xml) {
  return fitEntries(xml, "P", {"TITLE", "ADDRESS", "REGKEY"});
}

std::string FitShortcutsListXml(std::string_view xml) { return fitEntries(xml, "S", {"NAME", "TARGET"}); }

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

}  // namespace hvx::cleanup
