#pragma once
#include <string>

#include "runtime/error.h"

namespace hvx {

// Lazy binding of a native library by name, at the first call of one of its functions.
// "HalvexCPU" is looked for as libHalvexCPU.so in the folder of the calling module
// (found with dladdr), then on the default search path; never in the current directory.
// A missing library raises RuntimeError 53 "File not found: <library>", a missing function
// RuntimeError 453 "Can't find DLL entry point <function> in <library>".
class NativeLibrary {
 public:
  // Resolves a function; throws RuntimeError 53 or 453.
  static void* symbol(const std::string& library, const std::string& function);

  // Tests put a fake in a library's place: a path to a .so, or "" to clear every override.
  static void overridePath(const std::string& library, const std::string& path);
  static void clearOverrides();
};

// A typed function pointer bound on first use:
//   static NativeFunction<int32_t(int32_t)> setCore("HalvexCPU", "HVX_CPUSetCore");
//   setCore(1);
template <typename Signature>
class NativeFunction;

template <typename R, typename... Args>
class NativeFunction<R(Args...)> {
 public:
  NativeFunction(const char* library, const char* function) : library_(library), function_(function) {}
  R operator()(Args... args) const {
    using Fn = R (*)(Args...);
    auto fn = reinterpret_cast<Fn>(NativeLibrary::symbol(library_, function_));
    return fn(args...);
  }

 private:
  const char* library_;
  const char* function_;
};

}  // namespace hvx
