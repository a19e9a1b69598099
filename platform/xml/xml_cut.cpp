#include "platform/xml/xml_cut.h"

#include <algorithm>
#include <vector>

namespace hvx::xml {
namespace {

bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.substr(at, prefix.size()) == prefix;
}

// The tags of a text in order, comments, CDATA, processing instructions and declarations
// stepped over, quotes inside tags honoured.
class TagScanner {
 public:
  enum Kind { kStart, kEnd, kEmpty };
  struct Tag {
    Kind kind = kStart;
    std::string_view name;
    std::size_t begin = 0;   // its '<'
    std::size_t end = 0;     // just past its '>'
  };

  explicit TagScanner(std::string_view text) : text_(text) {}

  // False at the end of the text, or at a tag the text never finishes.
  bool next(Tag& tag) {
    while ((at_ = text_.find('<', at_)) != std::string_view::npos) {
      const char second = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
      if (second == '!') {
        if (startsWith(text_, at_, "<!--")) skipTo("-->");
        else if (startsWith(text_, at_, "<![CDATA[")) skipTo("]]>");
        else skipTo(">");
      } else if (second == '?') {
        skipTo("?>");
      } else {
        const bool endTag = second == '/';
        const std::size_t close = tagEnd(at_);
        if (close == std::string_view::npos) return false;
        tag.kind = endTag ? kEnd : text_[close - 1] == '/' ? kEmpty : kStart;
        tag.name = nameAt(at_ + (endTag ? 2 : 1), close);
        tag.begin = at_;
        tag.end = at_ = close + 1;
        return true;
      }
    }
    return false;
  }

 private:
  void skipTo(std::string_view end) {
    const std::size_t found = text_.find(end, at_);
    at_ = found == std::string_view::npos ? text_.size() : found + end.size();
  }
  std::string_view nameAt(std::size_t at, std::size_t close) const {
    const std::size_t end = std::min(text_.find_first_of(" \t\r\n/>", at), close);
    return text_.substr(at, end - at);
  }
  // The first '>' is the tag's end unless a quote comes before it.
  std::size_t tagEnd(std::size_t at) const {
    const std::size_t first = text_.find('>', at);
    if (first == std::string_view::npos) return first;
    if (text_.substr(at, first - at).find_first_of("\"'") == std::string_view::npos) return first;
    char quote = 0;
    for (std::size_t i = at + 1; i < text_.size(); ++i) {
      const char c = text_[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return i;
      }
    }
    return std::string_view::npos;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<std::string> cutToLimits(std::string_view text, const CutLimits& limits, std::string_view note) {
  std::vector<std::string_view> open;   // names of the elements open after the tag, root first
  std::size_t closingBytes = 0;         // "</name>" for each of them
  std::size_t elements = 0;
  bool over = text.size() > limits.maxBytes;
  std::optional<std::size_t> cutAt;

  // After each tag the cursor lies between children of the innermost open element. A cut there
  // is taken when those children are shallow enough and the cut text still fits; later cuts
  // keep more, so the last one that fits wins.
  TagScanner scanner(text);
  for (TagScanner::Tag tag; scanner.next(tag);) {
    if (tag.begin > limits.maxBytes) {
      over = true;
      break;
    }
    if (tag.kind == TagScanner::kEnd) {
      if (!open.empty()) {
        closingBytes -= open.back().size() + 3;
        open.pop_back();
      }
    } else {
      if (++elements > limits.maxElements) {
        over = true;
        break;
      }
      if (tag.kind == TagScanner::kStart) {
        open.push_back(tag.name);
        closingBytes += tag.name.size() + 3;
      }
    }
    if (!open.empty() && open.size() < limits.depth && tag.end + note.size() + closingBytes <= limits.maxBytes)
      cutAt = tag.end;
  }
  if (!over) return std::nullopt;
  if (!cutAt) return std::string();

  // The elements open at the cut, found again by walking up to it.
  open.clear();
  TagScanner again(text.substr(0, *cutAt));
  for (TagScanner::Tag tag; again.next(tag);) {
    if (tag.kind == TagScanner::kStart) open.push_back(tag.name);
    else if (tag.kind == TagScanner::kEnd && !open.empty()) open.pop_back();
  }
  std::string cut(text.substr(0, *cutAt));
  cut.append(note);
  for (auto name = open.rbegin(); name != open.rend(); ++name) cut.append("</").append(*name).append(">");
  return cut;
}

bool hasCutMark(const xmlDoc* doc) {
  if (doc == nullptr) return false;
  const std::string_view target = kCutMark.substr(2, kCutMark.size() - 4);   // "<?cut?>" -> "cut"
  // Depth first, without recursion: the parser's own depth limit keeps the walk short anyway.
  const xmlNode* node = doc->children;
  while (node != nullptr) {
    if (node->type == XML_PI_NODE && node->name != nullptr && reinterpret_cast<const char*>(node->name) == target)
      return true;
    if (node->children != nullptr && node->type == XML_ELEMENT_NODE) {
      node = node->children;
      continue;
    }
    while (node != nullptr && node->next == nullptr) {
      node = node->parent;
      if (node == nullptr || node->type == XML_DOCUMENT_NODE) return false;
    }
    if (node != nullptr) node = node->next;
  }
  return false;
}

}  // namespace hvx::xml
