#pragma once
#include <cstdint>
#include <mutex>
#include <string>

namespace hvx {

// Last-error codes shared by the processor and memory test libraries.
enum NativeErrorCode : int32_t {
  kHvxOk = 0,
  kHvxFatalError = 0x20000001,        // "Fatal HVX error"
  kHvxWrongParameter = 0x20000002,    // "Wrong parameter"
  kHvxAllocFailed = 0x20000003,       // "Failed to alloc memory"
  kHvxReadMemoryError = 0x20000004,   // "Error read from memory"
};
const char* nativeErrorText(int32_t code);   // the texts above; "" for others

// One native library's process-wide last error: code, description and failing function.
class LastErrorRecord {
 public:
  void set(int32_t code, std::string description, std::string function);
  void set(int32_t code, std::string function);          // description = nativeErrorText(code)
  void clear();
  int32_t code() const;
  std::string description() const;
  std::string function() const;

 private:
  mutable std::mutex mutex_;
  int32_t code_ = 0;
  std::string description_;
  std::string function_;
};

// A malloc'ed, NUL-terminated copy of text that the caller releases with free();
// never null (an empty text is "").
char* newAutomationString(const std::string& text);

}  // namespace hvx
