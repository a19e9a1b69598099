#pragma once
// Cutting an outside XML text down to a budget before anything parses it: its beginning is kept
// up to the last whole element that fits, a note marks where the rest was left out, and the
// elements still open are closed, so what was well-formed stays well-formed.
#include <libxml/tree.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hvx::xml {

struct CutLimits {
  std::size_t maxBytes = 0;      // of the cut text, note and closing tags included
  std::size_t maxElements = 0;   // elements kept
  // The cut falls only between whole elements at this depth or above (1 is the root, 2 its
  // children): a list at 2 keeps whole entries, a file's lines inside CONTENT at 3.
  std::size_t depth = 2;
};

// nullopt when the text is within the limits (it is used as it is); otherwise the cut text, with
// `note` (an XML fragment, or nothing) where the rest was left out. A text whose root does not
// fit at all gives "". The text is not checked: a text that did not parse before still does not.
std::optional<std::string> cutToLimits(std::string_view text, const CutLimits& limits, std::string_view note);

// The note a cut description carries, for readers that say in their own words that the rest
// was cut (its content is never shown: whoever sent the text could have written one too).
inline constexpr std::string_view kCutMark = "<?cut?>";
// The document holds that note somewhere.
bool hasCutMark(const xmlDoc* doc);

}  // namespace hvx::xml
