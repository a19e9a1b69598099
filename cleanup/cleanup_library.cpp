/*
 * Forwards each clean-up call of HvxUtilsLibrary, arguments unchanged, to the function of the same
 * name in the HVXUtils library and returns its int32_t result. Each method keeps its own
 * function-local static NativeFunction, which is constructed once, on the method's first call, and
 * reused by every later call.
 */
#include "cleanup/cleanup_library.h"

#include "runtime/native_binding.h"

namespace hvx::cleanup {
namespace {
constexpr const char* kLibrary = "HVXUtils";
}

int32_t HvxUtilsLibrary::GetAddRemovePrograms(char* names, int32_t* namesLength, char* keys, int32_t* keysLength,
                                              char* uninstall, int32_t* uninstallLength) {
  static NativeFunction<int32_t(char*, int32_t*, char*, int32_t*, char*, int32_t*)> fn(kLibrary, "GetAddRemovePrograms");
  return fn(names, namesLength, keys, keysLength, uninstall, uninstallLength);
}

int32_t HvxUtilsLibrary::GetInvalidStartMenuShortcuts(char* paths, int32_t* pathsLength, char* targets,
                                                      int32_t* targetsLength) {
  static NativeFunction<int32_t(char*, int32_t*, char*, int32_t*)> fn(kLibrary, "GetInvalidStartMenuShortcuts");
  return fn(paths, pathsLength, targets, targetsLength);
}

int32_t HvxUtilsLibrary::DeleteInvalidARP(const std::string& key, int32_t reserved) {
  // The std::string arguments are passed as NUL-terminated pointers through c_str() to match the
  // C-style signature.
  static NativeFunction<int32_t(const char*, int32_t)> fn(kLibrary, "DeleteInvalidARP");
  return fn(key.c_str(), reserved);
}

int32_t HvxUtilsLibrary::DeleteInvalidShortcut(const std::string& path) {
  static NativeFunction<int32_t(const char*)> fn(kLibrary, "DeleteInvalidShortcut");
  return fn(path.c_str());
}

}  // namespace hvx::cleanup
