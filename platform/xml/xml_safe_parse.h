#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/xml/xml_document.h"

namespace hvx::xml {

// XML that comes from files or peers is read with these guards: no network access, no
// external entities or DTD loaded, entities left as references (never substituted), and a
// size cap checked before anything is parsed.
inline constexpr size_t kDefaultParseLimit = 16u << 20;   // 16 MiB

struct ParseResult {
  DocumentPtr document;   // null on failure
  std::string error;      // why it failed; empty on success
  explicit operator bool() const { return document != nullptr; }
};

ParseResult parseText(std::string_view text, size_t maxBytes = kDefaultParseLimit);
ParseResult parseFile(const std::string& path, size_t maxBytes = kDefaultParseLimit);

}  // namespace hvx::xml
