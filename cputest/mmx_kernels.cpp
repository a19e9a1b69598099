/*
 * Runs one MMX instruction on a pair of MM registers, or moves a value through one MM register,
 * and computes the same result by ordinary arithmetic so that the two can be compared. Each kernel
 * loads 32-bit values with movd, which zeroes the upper half of the 64-bit register. It then runs
 * the instruction, stores the low 32 bits of the destination and ends with emms. Kernels are found
 * by register code in one table per instruction, and expectedMmx models only those low 32 bits.
 */
#include "cputest/mmx_kernels.h"

namespace hvx::cpu {

namespace {

using Kernel = uint32_t (*)(uint32_t, uint32_t);
// code is a pair code (two register bits summed) in the instruction tables and a register index
// from 0 to 7 in the movd table.
struct KernelEntry {
  int32_t code;
  Kernel run;
};

// The 28 register pairs (destination i, source j, code 2^i + 2^j).
#define HVX_MM_PAIRS(X, tag, ...)                                                                       \
  X(tag, 3, 0, 1, __VA_ARGS__) X(tag, 5, 0, 2, __VA_ARGS__) X(tag, 6, 1, 2, __VA_ARGS__)                \
  X(tag, 9, 0, 3, __VA_ARGS__) X(tag, 10, 1, 3, __VA_ARGS__) X(tag, 12, 2, 3, __VA_ARGS__)              \
  X(tag, 17, 0, 4, __VA_ARGS__) X(tag, 18, 1, 4, __VA_ARGS__) X(tag, 20, 2, 4, __VA_ARGS__)             \
  X(tag, 24, 3, 4, __VA_ARGS__) X(tag, 33, 0, 5, __VA_ARGS__) X(tag, 34, 1, 5, __VA_ARGS__)             \
  X(tag, 36, 2, 5, __VA_ARGS__) X(tag, 40, 3, 5, __VA_ARGS__) X(tag, 48, 4, 5, __VA_ARGS__)             \
  X(tag, 65, 0, 6, __VA_ARGS__) X(tag, 66, 1, 6, __VA_ARGS__) X(tag, 68, 2, 6, __VA_ARGS__)             \
  X(tag, 72, 3, 6, __VA_ARGS__) X(tag, 80, 4, 6, __VA_ARGS__) X(tag, 96, 5, 6, __VA_ARGS__)             \
  X(tag, 129, 0, 7, __VA_ARGS__) X(tag, 130, 1, 7, __VA_ARGS__) X(tag, 132, 2, 7, __VA_ARGS__)          \
  X(tag, 136, 3, 7, __VA_ARGS__) X(tag, 144, 4, 7, __VA_ARGS__) X(tag, 160, 5, 7, __VA_ARGS__)          \
  X(tag, 192, 6, 7, __VA_ARGS__)
// Keyed by register index, not by bit, so runMmxRegisterKernel takes 0 to 7, where the pair tables
// take sums such as 3 or 192.
#define HVX_MM_SINGLES(X, tag, ...)                                                                    \
  X(tag, 0, 0, _, __VA_ARGS__) X(tag, 1, 1, _, __VA_ARGS__) X(tag, 2, 2, _, __VA_ARGS__)                \
  X(tag, 3, 3, _, __VA_ARGS__) X(tag, 4, 4, _, __VA_ARGS__) X(tag, 5, 5, _, __VA_ARGS__)                \
  X(tag, 6, 6, _, __VA_ARGS__) X(tag, 7, 7, _, __VA_ARGS__)

// Pastes tag and code into the kernel's name, e.g. tag paddb and code 9 make {9, &paddb_9}.
#define HVX_MM_ENTRY(tag, code, i, j, ...) {code, &tag##_##code},

// Operands enter through movd, so lanes above the low 32 bits start at zero and cannot leak into
// the stored result. The emms at the end clears the MMX state before x87 code runs again.
#define HVX_MM_OP_KERNEL(tag, code, i, j, insn)                                                        \
  uint32_t tag##_##code(uint32_t v1, uint32_t v2) {                                                   \
    uint32_t out;                                                                                     \
    asm volatile("movd %[a], %%mm" #i "\n\t"                                                          \
                 "movd %[b], %%mm" #j "\n\t" insn " %%mm" #j ", %%mm" #i "\n\t"                        \
                 "movd %%mm" #i ", %[out]\n\t"                                                        \
                 "emms"                                                                               \
                 : [out] "=m"(out)                                                                    \
                 : [a] "rm"(v1), [b] "rm"(v2)                                                         \
                 : "mm" #i, "mm" #j);                                                                 \
    return out;                                                                                       \
  }

#define HVX_MM_REGISTER_KERNEL(tag, code, i, j, ...)                                                   \
  uint32_t tag##_##code(uint32_t v1, uint32_t) {                                                      \
    uint32_t out;                                                                                     \
    asm volatile("movd %[a], %%mm" #i "\n\t"                                                          \
                 "movd %%mm" #i ", %[out]\n\t"                                                        \
                 "emms"                                                                               \
                 : [out] "=m"(out)                                                                    \
                 : [a] "rm"(v1)                                                                       \
                 : "mm" #i);                                                                          \
    return out;                                                                                       \
  }

// The instruction table.
#define HVX_MMX_OPS(X)                                                                                 \
  X(paddb) X(paddw) X(paddd) X(psubb) X(psubw) X(psubd) X(pmaddwd) X(pmulhw) X(pmullw) X(psllw) X(psrlw)

// Passes the stringized name as the instruction, e.g. paddb with pair 9 defines paddb_9, which
// runs "paddb %mm3, %mm0".
#define HVX_MMX_DEFINE(name) HVX_MM_PAIRS(HVX_MM_OP_KERNEL, name, #name)
HVX_MMX_OPS(HVX_MMX_DEFINE)
#define HVX_MMX_TABLE(name) constexpr KernelEntry name[] = {HVX_MM_PAIRS(HVX_MM_ENTRY, name)};
HVX_MMX_OPS(HVX_MMX_TABLE)

HVX_MM_SINGLES(HVX_MM_REGISTER_KERNEL, movd)
constexpr KernelEntry movd[] = {HVX_MM_SINGLES(HVX_MM_ENTRY, movd)};

// A linear scan that returns the first entry with the code, or nullptr when there is none.
template <size_t N>
Kernel find(const KernelEntry (&table)[N], int32_t code) {
  for (const KernelEntry& e : table)
    if (e.code == code) return e.run;
  return nullptr;
}

// Each instruction table is generated from HVX_MM_PAIRS, so they all accept the same 28 codes.
Kernel kernelFor(MmxOp op, int32_t code) {
  switch (op) {
    case MmxOp::Paddb: return find(paddb, code);
    case MmxOp::Paddw: return find(paddw, code);
    case MmxOp::Paddd: return find(paddd, code);
    case MmxOp::Psubb: return find(psubb, code);
    case MmxOp::Psubw: return find(psubw, code);
    case MmxOp::Psubd: return find(psubd, code);
    case MmxOp::Pmaddwd: return find(pmaddwd, code);
    case MmxOp::Pmulhw: return find(pmulhw, code);
    case MmxOp::Pmullw: return find(pmullw, code);
    case MmxOp::Psllw: return find(psllw, code);
    case MmxOp::Psrlw: return find(psrlw, code);
  }
  return nullptr;
}

uint32_t byteLane(uint32_t v, int i) { return (v >> (8 * i)) & 0xFFu; }
uint32_t wordLane(uint32_t v, int i) { return (v >> (16 * i)) & 0xFFFFu; }
// The word read as a signed 16-bit number: 0xFFFF gives -1 and 0x8000 gives -32768.
int32_t signedWord(uint32_t v, int i) { return static_cast<int16_t>(static_cast<uint16_t>(wordLane(v, i))); }

// Masks each lane's result to 8 bits so that no carry or borrow crosses lanes: 0xFF plus 0x01
// gives 0x00 in lane 0 and leaves lane 1 alone, and 0x00 minus 0x01 gives 0xFF.
template <class F>
uint32_t perByte(uint32_t a, uint32_t b, F f) {
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) out |= (f(byteLane(a, i), byteLane(b, i)) & 0xFFu) << (8 * i);
  return out;
}

// The callback receives only the lane index and reads v1 and v2 itself; the result is masked to 16
// bits, so 0xFFFF plus 1 gives 0.
template <class F>
uint32_t perWord(uint32_t a, uint32_t b, F f) {
  uint32_t out = 0;
  for (int i = 0; i < 2; ++i) out |= (static_cast<uint32_t>(f(i)) & 0xFFFFu) << (16 * i);
  (void)a;
  (void)b;
  return out;
}

}  // namespace

// The paddb table serves for every instruction because all the tables hold the same codes.
bool isMmxPairCode(int32_t code) { return find(paddb, code) != nullptr; }

std::optional<uint32_t> runMmxKernel(MmxOp op, int32_t pairCode, uint32_t v1, uint32_t v2) {
  Kernel kernel = kernelFor(op, pairCode);
  if (!kernel) return std::nullopt;
  return kernel(v1, v2);
}

std::optional<uint32_t> runMmxRegisterKernel(int index, uint32_t value) {
  Kernel kernel = find(movd, index);
  if (!kernel) return std::nullopt;
  return kernel(value, 0);
}

uint32_t expectedMmx(MmxOp op, uint32_t v1, uint32_t v2) {
  switch (op) {
    case MmxOp::Paddb: return perByte(v1, v2, [](uint32_t x, uint32_t y) { return x + y; });
    case MmxOp::Psubb: return perByte(v1, v2, [](uint32_t x, uint32_t y) { return x - y; });
    case MmxOp::Paddw: return perWord(v1, v2, [&](int i) { return wordLane(v1, i) + wordLane(v2, i); });
    case MmxOp::Psubw: return perWord(v1, v2, [&](int i) { return wordLane(v1, i) - wordLane(v2, i); });
    // Only the low doubleword is compared, and 32-bit unsigned addition wraps just as the lane
    // does.
    case MmxOp::Paddd: return v1 + v2;
    case MmxOp::Psubd: return v1 - v2;
    case MmxOp::Pmaddwd: {
      // Two signed products added; only -32768 × -32768 twice leaves the 32-bit range, and the
      // instruction wraps it like this does.
      const int64_t sum = static_cast<int64_t>(signedWord(v1, 0)) * signedWord(v2, 0) +
                          static_cast<int64_t>(signedWord(v1, 1)) * signedWord(v2, 1);
      return static_cast<uint32_t>(static_cast<uint64_t>(sum));
    }
    case MmxOp::Pmulhw:
      // The high half of the signed product: 0x4000 times 0x4000 is 0x10000000, which gives
      // 0x1000. -1 times 1 is -1, which shifts to -1 and is masked to 0xFFFF.
      return perWord(v1, v2, [&](int i) { return (signedWord(v1, i) * signedWord(v2, i)) >> 16; });
    case MmxOp::Pmullw:
      // The low half of the product: 0xFFFF times 0xFFFF is 0xFFFE0001, which still fits 32 bits
      // and is masked to 0x0001.
      return perWord(v1, v2, [&](int i) { return wordLane(v1, i) * wordLane(v2, i); });
    case MmxOp::Psllw:
      // Any count from 16 up clears every word, e.g. v2 = 16 gives 0, whatever v1 holds.
      if (v2 > 15) return 0;  // the count is the whole source register
      return perWord(v1, v2, [&](int i) { return wordLane(v1, i) << v2; });
    case MmxOp::Psrlw:
      if (v2 > 15) return 0;
      return perWord(v1, v2, [&](int i) { return wordLane(v1, i) >> v2; });
  }
  return 0;
}

// A code without a kernel counts as disagreement.
bool mmxKernelAgrees(MmxOp op, int32_t pairCode, uint32_t v1, uint32_t v2, uint32_t expected) {
  const std::optional<uint32_t> got = runMmxKernel(op, pairCode, v1, v2);
  return got && *got == expected;
}

bool mmxRegisterAgrees(int index, uint32_t value, uint32_t expected) {
  const std::optional<uint32_t> got = runMmxRegisterKernel(index, value);
  return got && *got == expected;
}

}  // namespace hvx::cpu
