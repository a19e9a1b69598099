// A HalvexDisc whose mice description is the XML text the test set (none: the call fails).
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/export.h"

namespace {

std::optional<std::string> description;
int32_t calls = 0;
constexpr int32_t kMice = 8;

}  // namespace

// A null pointer clears the description, so every later call fails; either way the call counter
// starts again from zero.
HVX_EXTERN_C void FakeMiceDisc_SetDescription(const char* xml) {
  if (xml != nullptr) {
    description = xml;
  } else {
    description.reset();
  }
  calls = 0;
}

HVX_EXTERN_C int32_t FakeMiceDisc_Calls() { return calls; }

HVX_EXTERN_C int32_t HXHW_GetXMLDescription(xmlDocPtr* document, int32_t component, int32_t index) {
  // Every call counts, including the ones that fail below.
  ++calls;
  // Only component 8, index 0, with a description set and an empty output slot, gets parsed;
  // anything else returns 0 and leaves the slot alone.
  if (component != kMice || index != 0 || !description || *document != nullptr) return 0;
  *document = xmlReadMemory(description->data(), static_cast<int>(description->size()), "mice.xml", nullptr,
                            XML_PARSE_NONET);
  // Text that libxml cannot parse leaves the slot null, so the call reports 0.
  return *document != nullptr ? 1 : 0;
}
