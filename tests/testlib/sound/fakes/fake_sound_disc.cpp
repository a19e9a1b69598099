// A HalvexDisc that answers the sound-card description with the result the test set, and
// refuses any other component or index with error 6.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/export.h"

namespace {

int32_t result = 1;
int32_t errorCode = 0;
std::string errorText;

constexpr int32_t kSoundCards = 10;
constexpr int32_t kWrongRequest = 6;

}  // namespace

HVX_EXTERN_C void FakeSoundDisc_Set(int32_t nextResult, int32_t code, const char* text) {
  result = nextResult;
  errorCode = code;
  errorText = text != nullptr ? text : "";
}

HVX_EXTERN_C int32_t HXHW_GetXMLDescription(void** document, int32_t component, int32_t index) {
  if (document == nullptr || *document != nullptr || component != kSoundCards || index != 0) {
    errorCode = kWrongRequest;
    errorText = "Expected a new sound-card description";
    return 0;
  }
  return result;
}

HVX_EXTERN_C int32_t HXHW_GetIntegerErrorCode() { return errorCode; }

HVX_EXTERN_C char* HXHW_GetBSTRErrorDescription() { return strdup(errorText.c_str()); }
