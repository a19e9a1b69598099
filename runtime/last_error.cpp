/*
 * Keeps a native library's last error and makes strings that callers free with free().
 * LastErrorRecord guards its code, description and function with one mutex: each set replaces all
 * three under the lock, and each getter returns a copy taken under it, so a concurrent set cannot
 * change a string while it is being copied.
 */
#include "runtime/last_error.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace hvx {

const char* nativeErrorText(int32_t code) {
  switch (code) {
    case kHvxFatalError: return "Fatal HVX error";
    case kHvxWrongParameter: return "Wrong parameter";
    case kHvxAllocFailed: return "Failed to alloc memory";
    case kHvxReadMemoryError: return "Error read from memory";
    default: return "";
  }
}

void LastErrorRecord::set(int32_t code, std::string description, std::string function) {
  std::lock_guard lock(mutex_);
  code_ = code;
  description_ = std::move(description);
  function_ = std::move(function);
}

// The description comes from nativeErrorText, so a code without a fixed text gets an empty
// description.
void LastErrorRecord::set(int32_t code, std::string function) {
  set(code, nativeErrorText(code), std::move(function));
}

void LastErrorRecord::clear() { set(kHvxOk, std::string(), std::string()); }

int32_t LastErrorRecord::code() const {
  std::lock_guard lock(mutex_);
  return code_;
}

std::string LastErrorRecord::description() const {
  std::lock_guard lock(mutex_);
  return description_;
}

std::string LastErrorRecord::function() const {
  std::lock_guard lock(mutex_);
  return function_;
}

char* newAutomationString(const std::string& text) {
  // The caller frees this with free(), so it must come from malloc, not new.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  // A failed allocation becomes std::bad_alloc, which errorInfoOf reports as run-time error 7.
  if (!copy) throw std::bad_alloc();
  std::memcpy(copy, text.data(), text.size());
  // The size plus one byte leaves room for the terminator, so an empty text gives a one-byte "".
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace hvx
