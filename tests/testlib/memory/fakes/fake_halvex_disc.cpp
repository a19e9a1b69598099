// A HalvexDisc whose memory description is the XML text the test set.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "runtime/export.h"
#include "tests/testlib/memory/fakes/fake_backends.h"

namespace {

// An empty description makes the next memory request fail, and the error that is reported is
// whatever errorCode and errorText were last stored.
std::optional<std::string> description;
int32_t errorCode = 0;
std::string errorText;

constexpr int32_t kMemory = 1;
constexpr int32_t kWrongComponent = 5;

}  // namespace

// Sets the description and the error together. A null text is stored as an empty string, so
// HXHW_GetBSTRErrorDescription never copies from null.
HVX_EXTERN_C void FakeHalvexDisc_SetDescription(const char* xml, int32_t code, const char* text) {
  if (xml != nullptr) {
    description = xml;
  } else {
    description.reset();
  }
  errorCode = code;
  errorText = text != nullptr ? text : "";
}

HVX_EXTERN_C int32_t HXHW_GetXMLDescription(xmlDocPtr* document, int32_t component, int32_t index) {
  // Asking for any other component or index overwrites the error the test scripted, so later error
  // queries report this one instead.
  if (component != kMemory || index != 0) {
    errorCode = kWrongComponent;
    errorText = "Only the memory description is faked";
    return 0;
  }
  if (!description) return 0;
  // Each call parses a new document, so callers never share one. XML_PARSE_NONET stops parsing
  // from reaching the network. If parsing fails, 0 is returned and the stored error is left as it
  // was.
  xmlDocPtr parsed = xmlReadMemory(description->data(), static_cast<int>(description->size()), "memory.xml",
                                   nullptr, XML_PARSE_NONET);
  if (parsed == nullptr) return 0;
  // The caller's document stays as it was. Only errorText changes here, and errorCode keeps its
  // last value.
  if (*document != nullptr) {
    // The memory tester always asks for a new document.
    xmlFreeDoc(parsed);
    errorText = "Expected no document";
    return 0;
  }
  *document = parsed;
  return 1;
}

HVX_EXTERN_C int32_t HXHW_GetIntegerErrorCode() { return errorCode; }

HVX_EXTERN_C char* HXHW_GetBSTRErrorDescription() {
  // The caller owns the malloc'd copy, which includes the terminator. The result is null if malloc
  // fails.
  char* copy = static_cast<char*>(std::malloc(errorText.size() + 1));
  if (copy != nullptr) std::memcpy(copy, errorText.c_str(), errorText.size() + 1);
  return copy;
}
