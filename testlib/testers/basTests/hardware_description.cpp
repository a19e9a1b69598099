#include "testlib/testers/basTests/hardware_description.h"

#include <cstdlib>

#include "runtime/native_binding.h"

namespace hvxtest::basTests {
namespace {

constexpr char kHalvexDisc[] = "HalvexDisc";

// The document goes back to the XML library that made it, reached through HalvexDisc's own
// dependencies, so the tester needs no XML library of its own.
void ReleaseDocument(void* document) {
  if (document == nullptr) return;
  try {
    hvx::NativeFunction<void(void*)>(kHalvexDisc, "xmlFreeDoc")(document);
  } catch (...) {
    // HalvexDisc is loaded, so its XML library is too; should it not be, the document leaks.
  }
}

}  // namespace

DescriptionOutcome DescribeComponent(int32_t component, int32_t index) {
  static const hvx::NativeFunction<int32_t(void**, int32_t, int32_t)> describe(kHalvexDisc, "HXHW_GetXMLDescription");
  void* document = nullptr;
  const int32_t result = describe(&document, component, index);
  ReleaseDocument(document);
  DescriptionOutcome outcome;
  if (result == 1) {
    outcome.described = true;
    return outcome;
  }
  static const hvx::NativeFunction<int32_t()> errorCode(kHalvexDisc, "HXHW_GetIntegerErrorCode");
  static const hvx::NativeFunction<char*()> errorText(kHalvexDisc, "HXHW_GetBSTRErrorDescription");
  outcome.errorCode = errorCode();
  if (char* text = errorText()) {
    outcome.errorText = text;
    std::free(text);
  }
  return outcome;
}

}  // namespace hvxtest::basTests
