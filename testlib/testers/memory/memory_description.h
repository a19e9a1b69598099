#pragma once
// The memory class of the hardware description, asked of HalvexDisc.
#include <cstdint>
#include <optional>
#include <string>

namespace hvxtest {

// One MEMORY description written by HalvexDisc into a document of its own making. The
// document is read and released through the XML library HalvexDisc itself uses, reached
// through HalvexDisc's own dependencies: the tester needs no XML library of its own, and the
// document goes back to the allocator that made it. Missing libraries or functions raise the
// run-time errors of lazy binding (53, 453).
class MemoryDescription {
 public:
  // Asks HalvexDisc for component 1 (memory), index 0. When the call does not return 1,
  // Failed() is true and ErrorCode() / ErrorText() hold HalvexDisc's last error.
  MemoryDescription();
  ~MemoryDescription();
  MemoryDescription(const MemoryDescription&) = delete;
  MemoryDescription& operator=(const MemoryDescription&) = delete;

  bool Failed() const { return failed_; }
  int32_t ErrorCode() const { return errorCode_; }
  const std::string& ErrorText() const { return errorText_; }

  // The value of the first child node of the first element called `name`, in document order;
  // nullopt when there is no such element or it has no child.
  std::optional<std::string> FirstValue(const std::string& name) const;

 private:
  void* document_ = nullptr;
  bool failed_ = false;
  int32_t errorCode_ = 0;
  std::string errorText_;
};

}  // namespace hvxtest
