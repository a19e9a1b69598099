#pragma once
// SSSE3 kernels: each of the sixteen instructions in its MMX form (64-bit registers) and in
// its XMM form (128-bit registers), checked over every byte of the result against the
// instruction's definition.
#include <array>
#include <cstdint>

namespace hvx::cpu {

// In the order of their bits in the operation mask (MMX forms 0x1 ... 0x8000, XMM forms the
// same bits shifted left by 16).
enum class Ssse3Op {
  Pabsb, Pabsd, Pabsw, Palignr, Phaddd, Phaddsw, Phaddw, Phsubd,
  Phsubsw, Phsubw, Pmaddubsw, Pmulhrsw, Pshufb, Psignb, Psignd, Psignw
};
constexpr int kSsse3OpCount = 16;

enum class SimdForm { Mmx, Xmm };

// A register's bytes, least significant first; an MMX value uses the first 8.
struct SimdValue {
  std::array<uint8_t, 16> bytes{};
  bool operator==(const SimdValue&) const = default;
};

// The registers the kernel starts from. MMX: PABS* hold value 1 once (the rest zero), PALIGNR
// holds value 1 and value 2 once each, the others hold each value twice. XMM: each value four
// times. PALIGNR shifts by 1 byte (MMX) or 5 bytes (XMM).
struct Ssse3Operands {
  SimdValue destination;
  SimdValue source;
};
Ssse3Operands ssse3Operands(Ssse3Op op, SimdForm form, uint32_t v1, uint32_t v2);

// Loads the operands, executes the instruction, stores the destination (EMMS after MMX forms).
SimdValue runSsse3Kernel(Ssse3Op op, SimdForm form, uint32_t v1, uint32_t v2);
// The destination the instruction defines.
SimdValue expectedSsse3(Ssse3Op op, SimdForm form, uint32_t v1, uint32_t v2);
bool ssse3KernelAgrees(Ssse3Op op, SimdForm form, uint32_t v1, uint32_t v2, const SimdValue& expected);

}  // namespace hvx::cpu
