#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/xml/xml_document.h"

namespace hvx::xml {

// XML that comes from files or peers is read with these guards: no network access, nothing
// loaded from outside, a document that declares a DTD or entities refused outright (entity
// expansion is how a small text becomes gigabytes), and a size, element and attribute budget
// checked before the parser sees the text.
inline constexpr size_t kDefaultParseLimit = 16u << 20;   // 16 MiB

struct ParseLimits {
  size_t maxBytes = kDefaultParseLimit;
  size_t maxElements = 1'000'000;
  // Attributes of one element: the parser's duplicate check costs the square of this.
  size_t maxAttributesPerElement = 256;
  // CDATA sections as plain text (style sheets are read so).
  bool cdataAsText = false;
  // The names' dictionary of the document's future owner (a style sheet); null for its own.
  xmlDict* dictionary = nullptr;
};

struct ParseResult {
  DocumentPtr document;   // null on failure
  std::string error;      // why it failed; empty on success
  bool declaresDtd = false;   // refused because it declares a DTD or entities
  explicit operator bool() const { return document != nullptr; }
};

ParseResult parseText(std::string_view text, const ParseLimits& limits);
ParseResult parseText(std::string_view text, size_t maxBytes = kDefaultParseLimit);
// Regular files only, opened without waiting; `path` names the file in errors.
ParseResult parseFile(const std::string& path, const ParseLimits& limits);
ParseResult parseFile(const std::string& path, size_t maxBytes = kDefaultParseLimit);
// The same for a file already opened (a loader that opened it inside its own folder).
ParseResult parseDescriptor(int fd, const std::string& path, const ParseLimits& limits);

}  // namespace hvx::xml
