#pragma once
// A heap buffer aligned for direct I/O, its memory committed when it is made. Large buffers
// sit on huge pages where the system gives them: the first touch of 4 KiB pages costs more
// than the transfer they feed.
#include <cstddef>
#include <memory>

namespace hvx::drv {

inline constexpr size_t kDirectAlignment = 4096;

class AlignedBuffer {
 public:
  // Throws std::bad_alloc when the memory cannot be had.
  explicit AlignedBuffer(size_t size, size_t alignment = kDirectAlignment);
  unsigned char* data() { return data_.get(); }
  const unsigned char* data() const { return data_.get(); }
  size_t size() const { return size_; }

 private:
  struct Release {
    size_t mapped = 0;  // bytes of an own mapping; 0 for the heap
    void operator()(unsigned char* p) const;
  };
  std::unique_ptr<unsigned char, Release> data_;
  size_t size_;
};

}  // namespace hvx::drv
