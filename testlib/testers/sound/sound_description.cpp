#include "testlib/testers/sound/sound_description.h"

#include <cstdlib>

#include "runtime/native_binding.h"

namespace hvxtest::sound {
namespace {

constexpr char kHalvexDisc[] = "HalvexDisc";
constexpr int32_t kSoundCards = 10;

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

SoundDescription DescribeSoundCards() {
  static const hvx::NativeFunction<int32_t(void**, int32_t, int32_t)> describe(kHalvexDisc, "HXHW_GetXMLDescription");
  void* document = nullptr;
  const int32_t result = describe(&document, kSoundCards, 0);
  ReleaseDocument(document);
  SoundDescription outcome;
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

}  // namespace hvxtest::sound
