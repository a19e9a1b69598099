// The library's five exports. Nothing is thrown across them.
#include <libxml/tree.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hwdesc/get_description.h"
#include "runtime/export.h"

namespace {

// One error record is shared by all exports and threads and built on first use; getXmlDescription
// and numberOfCores store into it, and the three getters read it.
hvx::hwdesc::DescriptionLastError& lastError() {
  static hvx::hwdesc::DescriptionLastError error;
  return error;
}

// A malloc'ed copy the caller releases with free(); "" rather than null.
char* mallocCopy(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

// Any exception returns 0 without changing the last error.
HVX_EXTERN_C int32_t HXHW_GetXMLDescription(xmlDocPtr* document, int32_t component, int32_t index) {
  try {
    hvx::hwdesc::LibxmlRuntime runtime;
    return hvx::hwdesc::withLiveMachine([&](const hvx::hwdesc::Machine& machine) {
      return hvx::hwdesc::getXmlDescription(document, component, index, machine, runtime, lastError());
    });
  } catch (...) {
    return 0;
  }
}

HVX_EXTERN_C int32_t HXHW_GetIntegerErrorCode() { return lastError().code(); }

HVX_EXTERN_C char* HXHW_GetCharErrorDescription() {
  try {
    return mallocCopy(lastError().description());
  } catch (...) {
    return mallocCopy("");
  }
}

// Gives the same malloc'ed text as HXHW_GetCharErrorDescription.
HVX_EXTERN_C char* HXHW_GetBSTRErrorDescription() {
  try {
    return mallocCopy(lastError().description());
  } catch (...) {
    return mallocCopy("");
  }
}

// An unusable tree gives 0 with the error set; an exception instead answers 1 core.
HVX_EXTERN_C int32_t HXHW_GetNumberOfCores() {
  try {
    return hvx::hwdesc::numberOfCores(hvx::platform::SysRoot::system(), lastError());
  } catch (...) {
    return 1;
  }
}
