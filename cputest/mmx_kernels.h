#pragma once
// MMX kernels: the register round trip of each MMi and the packed-integer instructions on every
// pair of MMX registers. Each kernel ends with EMMS, so the x87 unit is usable afterwards.
#include <cstdint>
#include <optional>

namespace hvx::cpu {

// In the order of their bits in the operation mask (0x1 ... 0x400).
enum class MmxOp { Paddb, Paddw, Paddd, Psubb, Psubw, Psubd, Pmaddwd, Pmulhw, Pmullw, Psllw, Psrlw };

// The 28 pair codes: the sum of two register bits (bit i = MMi); the register of the lower bit
// is the destination and receives value 1.
bool isMmxPairCode(int32_t code);

// MOVD value 1 into the destination and value 2 into the source, the instruction, MOVD of the
// destination's low double word back. nullopt when code is not a pair code.
std::optional<uint32_t> runMmxKernel(MmxOp op, int32_t pairCode, uint32_t v1, uint32_t v2);
// MOVD value into MMi and back; nullopt for an index outside 0-7.
std::optional<uint32_t> runMmxRegisterKernel(int index, uint32_t value);

// The low double word the instruction defines, every lane of it, by ordinary arithmetic.
uint32_t expectedMmx(MmxOp op, uint32_t v1, uint32_t v2);

bool mmxKernelAgrees(MmxOp op, int32_t pairCode, uint32_t v1, uint32_t v2, uint32_t expected);
bool mmxRegisterAgrees(int index, uint32_t value, uint32_t expected);

}  // namespace hvx::cpu
