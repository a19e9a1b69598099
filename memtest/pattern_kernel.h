#pragma once
// The write-and-read-back kernel of the memory test.
//
// Every 32-bit word of the block gets the pattern and is read back before the words after it
// are written. Whole 64-byte lines are written and read back in one step (sixteen words, each
// still written before it is read), the rest word by word and the last bytes one by one, so
// every byte of the block is tested. A word that reads back wrong is checked byte by byte,
// reading each byte again; each byte that differs is one error at its own address. A word that
// differed although all its bytes read back right is one error at the word's address.
//
// The memory accesses go through an `Access` type so that tests can inject faults. The real
// one puts a compiler barrier between the writes and the read-back and reads words and bytes
// through volatile pointers, so the optimiser can never answer the read-back from the value it
// just stored: the kernel always reads memory.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace hvx::mem {

inline constexpr size_t kLineBytes = 64;

class MemoryAccess {
 public:
  static void storeLine(std::byte* at, uint32_t word) {
    const __m128i w = _mm_set1_epi32(static_cast<int>(word));
    auto* p = reinterpret_cast<__m128i*>(at);
    _mm_storeu_si128(p, w);
    _mm_storeu_si128(p + 1, w);
    _mm_storeu_si128(p + 2, w);
    _mm_storeu_si128(p + 3, w);
  }

  // Reads the line back; bit k is set when word k differs from `word`.
  static unsigned lineMismatch(const std::byte* at, uint32_t word) {
    asm volatile("" ::: "memory");
    const __m128i w = _mm_set1_epi32(static_cast<int>(word));
    auto* p = reinterpret_cast<const __m128i*>(at);
    const __m128i e0 = _mm_cmpeq_epi32(_mm_loadu_si128(p), w);
    const __m128i e1 = _mm_cmpeq_epi32(_mm_loadu_si128(p + 1), w);
    const __m128i e2 = _mm_cmpeq_epi32(_mm_loadu_si128(p + 2), w);
    const __m128i e3 = _mm_cmpeq_epi32(_mm_loadu_si128(p + 3), w);
    const __m128i all = _mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3));
    if (_mm_movemask_epi8(all) == 0xFFFF) return 0;
    return mismatchBits(e0) | mismatchBits(e1) << 4 | mismatchBits(e2) << 8 | mismatchBits(e3) << 12;
  }

  static void storeWord(std::byte* at, uint32_t word) { *reinterpret_cast<volatile uint32_t*>(at) = word; }
  static uint32_t loadWord(const std::byte* at) { return *reinterpret_cast<const volatile uint32_t*>(at); }
  static void storeByte(std::byte* at, uint8_t value) { *reinterpret_cast<volatile uint8_t*>(at) = value; }
  static uint8_t loadByte(const std::byte* at) { return *reinterpret_cast<const volatile uint8_t*>(at); }

 private:
  static unsigned mismatchBits(__m128i equal) {
    return static_cast<unsigned>(~_mm_movemask_ps(_mm_castsi128_ps(equal))) & 0xFu;
  }
};

// Tests `size` bytes from `block` with the byte `value`; calls `onFailure(address)` for every
// error, in ascending address order.
template <class Access, class OnFailure>
void testPattern(Access& access, std::byte* block, size_t size, uint8_t value, OnFailure&& onFailure) {
  const uint32_t word = value * 0x01010101u;

  // Re-reads the words of `mask` (bit k = word k from `base`) byte by byte.
  auto examine = [&](std::byte* base, unsigned mask) {
    for (unsigned k = 0; mask != 0; ++k, mask >>= 1) {
      if ((mask & 1u) == 0) continue;
      std::byte* at = base + 4 * k;
      bool byteFailed = false;
      for (size_t i = 0; i < 4; ++i) {
        if (access.loadByte(at + i) != value) {
          byteFailed = true;
          onFailure(at + i);
        }
      }
      if (!byteFailed) onFailure(at);
    }
  };

  size_t offset = 0;
  for (; offset + kLineBytes <= size; offset += kLineBytes) {
    access.storeLine(block + offset, word);
    if (const unsigned mask = access.lineMismatch(block + offset, word)) examine(block + offset, mask);
  }
  for (; offset + 4 <= size; offset += 4) {
    access.storeWord(block + offset, word);
    if (access.loadWord(block + offset) != word) examine(block + offset, 1u);
  }
  for (; offset < size; ++offset) {
    access.storeByte(block + offset, value);
    if (access.loadByte(block + offset) != value) onFailure(block + offset);
  }
}

}  // namespace hvx::mem
