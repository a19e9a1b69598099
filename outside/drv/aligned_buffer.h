#pragma once
// A heap buffer aligned for direct I/O.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace hvx::drv {

inline constexpr size_t kDirectAlignment = 4096;

class AlignedBuffer {
 public:
  explicit AlignedBuffer(size_t size, size_t alignment = kDirectAlignment) : size_(size) {
    void* memory = nullptr;
    if (::posix_memalign(&memory, alignment, size == 0 ? alignment : size) != 0) throw std::bad_alloc();
    data_.reset(static_cast<unsigned char*>(memory));
  }
  unsigned char* data() { return data_.get(); }
  const unsigned char* data() const { return data_.get(); }
  size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(unsigned char* p) const { std::free(p); }
  };
  std::unique_ptr<unsigned char, Free> data_;
  size_t size_;
};

}  // namespace hvx::drv
