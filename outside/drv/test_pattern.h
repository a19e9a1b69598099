#pragma once
// The bytes a read-write test writes: pseudo-random, different for every 4 KiB block of the
// file and for every test (seed), and computable at any offset, so a read-back at any position
// can be checked without keeping what was written.
#include <cstddef>
#include <cstdint>

namespace hvx::drv {

class TestPattern {
 public:
  static constexpr size_t kBlockBytes = 4096;

  explicit TestPattern(uint64_t seed) : seed_(seed) {}

  // The pattern bytes of the file range [offset, offset + length).
  void fill(uint64_t offset, unsigned char* out, size_t length) const;

  // Offset within `data` of the first byte that is not the pattern of the file range
  // [offset, offset + length), or length when all match. Checks without building a copy.
  size_t firstMismatch(uint64_t offset, const unsigned char* data, size_t length) const;

  // A seed that differs from call to call.
  static uint64_t freshSeed();

 private:
  void fillBlock(uint64_t block, unsigned char* out) const;  // kBlockBytes bytes
  uint64_t blockKey(uint64_t block) const;
  uint64_t seed_;
};

// Offset of the first byte where two ranges differ, or length when they are equal.
size_t firstDifference(const unsigned char* a, const unsigned char* b, size_t length);

}  // namespace hvx::drv
