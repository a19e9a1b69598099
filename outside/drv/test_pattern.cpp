/*
 * Produces a test pattern in which each byte depends only on the seed and its offset, so any piece
 * can be built or checked alone and in any order. Each 4 KiB block is a fixed row of words shared
 * by all blocks, XORed with a 64-bit key mixed from the seed and the block number. fill and
 * firstMismatch walk a range block by block and build partial edge blocks in a scratch block.
 */
#include "outside/drv/test_pattern.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <random>

namespace hvx::drv {
namespace {

// Spreads the bits of its input over the whole 64-bit result.
uint64_t splitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// One 4 KiB row of fixed pseudo-random words; a block is this row XOR its own 64-bit key, so
// every block of every test differs while the fill runs at memory speed.
const uint64_t* wordRow() {
  // The row is built once, on first use, and is the same for every pattern.
  static const auto row = [] {
    std::array<uint64_t, TestPattern::kBlockBytes / sizeof(uint64_t)> words{};
    for (size_t i = 0; i < words.size(); ++i) words[i] = splitMix(0xD1B54A32D192ED03ull * (i + 1));
    return words;
  }();
  return row.data();
}

}  // namespace

uint64_t TestPattern::blockKey(uint64_t block) const { return splitMix(seed_ ^ splitMix(block)); }

void TestPattern::fillBlock(uint64_t block, unsigned char* out) const {
  const uint64_t key = blockKey(block);
  const uint64_t* row = wordRow();
  for (size_t i = 0; i < kBlockBytes / sizeof(uint64_t); ++i) {
    const uint64_t word = row[i] ^ key;
    // memcpy writes each word without needing out to be aligned.
    std::memcpy(out + i * sizeof word, &word, sizeof word);
  }
}

void TestPattern::fill(uint64_t offset, unsigned char* out, size_t length) const {
  unsigned char scratch[kBlockBytes];
  while (length > 0) {
    const uint64_t block = offset / kBlockBytes;
    const size_t within = static_cast<size_t>(offset % kBlockBytes);
    const size_t count = std::min(length, kBlockBytes - within);
    // An aligned whole block is built straight into out. For offset 5000 and length 100, the code
    // takes block 1 at byte 904, builds it in scratch and copies 100 bytes.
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

// Returns the offset within `data` of the first wrong byte, or `length` when everything matches.
size_t TestPattern::firstMismatch(uint64_t offset, const unsigned char* data, size_t length) const {
  unsigned char scratch[kBlockBytes];
  const uint64_t* row = wordRow();
  size_t done = 0;
  while (done < length) {
    const uint64_t at = offset + done;
    const uint64_t block = at / kBlockBytes;
    const size_t within = static_cast<size_t>(at % kBlockBytes);
    const size_t count = std::min(length - done, kBlockBytes - within);
    if (within == 0 && count == kBlockBytes) {
      // Whole block: word by word against the row, without writing the expected bytes.
      const uint64_t key = blockKey(block);
      uint64_t differ = 0;
      for (size_t i = 0; i < kBlockBytes / sizeof(uint64_t); ++i) {
        uint64_t word;
        std::memcpy(&word, data + done + i * sizeof word, sizeof word);
        // The differences are OR-ed over the whole block; the block is rebuilt byte by byte only
        // when one is found.
        differ |= word ^ row[i] ^ key;
      }
      if (differ != 0) {
        fillBlock(block, scratch);
        return done + firstDifference(data + done, scratch, kBlockBytes);
      }
    } else {
      fillBlock(block, scratch);
      const size_t miss = firstDifference(data + done, scratch + within, count);
      if (miss != count) return done + miss;
    }
    done += count;
  }
  return length;
}

uint64_t TestPattern::freshSeed() {
  std::random_device device;
  const uint64_t high = device();
  const uint64_t low = device();
  // The two random_device draws are mixed with the steady clock to give a new seed for each test.
  return splitMix((high << 32) ^ low ^
                  static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

size_t firstDifference(const unsigned char* a, const unsigned char* b, size_t length) {
  // memcmp answers the usual case of a full match; the byte loop runs only to find the first
  // mismatch.
  if (std::memcmp(a, b, length) == 0) return length;
  size_t i = 0;
  while (i < length && a[i] == b[i]) ++i;
  return i;
}

}  // namespace hvx::drv
