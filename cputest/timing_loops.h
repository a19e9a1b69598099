#pragma once
// Fixed instruction mixes repeated `count` times, for timing the integer and x87 units.
// Results are discarded; nothing is checked.
#include <cstdint>

namespace hvx::cpu {

// 16-bit ADD, SUB, MUL, IMUL, 8-bit DIV and IDIV (when the low byte of b is not 0), INC, DEC.
void runIntegerTimingLoop(uint32_t count, uint32_t a, uint32_t b);
// FADD, FSUB, FMUL and (when b is not 0) FDIV of a by the memory operand b.
void runFpuTimingLoop(uint32_t count, float a, float b);

}  // namespace hvx::cpu
