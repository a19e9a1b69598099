#include "outside/drv/test_pattern.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

namespace hvx::drv {
namespace {

uint64_t splitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

void TestPattern::fillBlock(uint64_t block, unsigned char* out) const {
  // xorshift64* stream started from the block's own state.
  uint64_t state = splitMix(seed_ ^ splitMix(block)) | 1;
  for (size_t i = 0; i < kBlockBytes; i += sizeof(uint64_t)) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    const uint64_t word = state * 0x2545F4914F6CDD1Dull;
    std::memcpy(out + i, &word, sizeof word);
  }
}

void TestPattern::fill(uint64_t offset, unsigned char* out, size_t length) const {
  unsigned char scratch[kBlockBytes];
  while (length > 0) {
    const uint64_t block = offset / kBlockBytes;
    const size_t within = static_cast<size_t>(offset % kBlockBytes);
    const size_t count = std::min(length, kBlockBytes - within);
    if (within == 0 && count == kBlockBytes) {
      fillBlock(block, out);
    } else {
      fillBlock(block, scratch);
      std::memcpy(out, scratch + within, count);
    }
    out += count;
    offset += count;
    length -= count;
  }
}

uint64_t TestPattern::freshSeed() {
  std::random_device device;
  const uint64_t high = device();
  const uint64_t low = device();
  return splitMix((high << 32) ^ low ^
                  static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

size_t firstDifference(const unsigned char* a, const unsigned char* b, size_t length) {
  if (std::memcmp(a, b, length) == 0) return length;
  size_t i = 0;
  while (i < length && a[i] == b[i]) ++i;
  return i;
}

}  // namespace hvx::drv
