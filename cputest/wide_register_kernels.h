#pragma once
// 64-bit register round trips: a value moved through each general-purpose register the code
// may use (every one but the stack and frame pointers) and read back.
#include <cstdint>

namespace hvx::cpu {

constexpr int kWideRegisterCount = 14;

// Moves value through register `index` (RAX, RBX, RCX, RDX, RSI, RDI, R8 ... R15) and back.
uint64_t runWideRegisterKernel(int index, uint64_t value);
bool wideRegistersAgree(uint64_t value);

}  // namespace hvx::cpu
