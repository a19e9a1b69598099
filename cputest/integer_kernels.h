#pragma once
// Kernels of the general-purpose register tests: one small routine per instruction and register
// combination, each loading its operands into the named registers, executing exactly one
// instruction and handing back what the result registers held. Beside them, the same
// operations done by ordinary integer arithmetic, and the comparison of the two.
#include <cstdint>
#include <optional>

namespace hvx::cpu {

enum class Width { W16, W32 };

// In the order of their bits in the operation mask (0x1, 0x2, ...).
enum class MathOp { Add, Sub, Mul, Imul, Div, Idiv, Inc, Dec, Shr, Shl };
enum class LogicOp { And, Or, Xor, Not };

// What a kernel left in its result registers: the destination register, and DX/EDX where the
// instruction writes a second register (products, remainders); otherwise high is 0.
struct RegResult {
  uint32_t low = 0;
  uint32_t high = 0;
  bool operator==(const RegResult&) const = default;
};

// Register bits: 1 AX/EAX, 2 BX/EBX, 4 CX/ECX, 8 DX/EDX; pair codes are sums of two bits.
// The lowest register bit set in bits 0-3 of code, or 0 when there is none.
int lowestRegisterBit(int32_t code);

// Whether (op, code) has a kernel. code is a pair code for the two-operand instructions and a
// single register bit for INC, DEC and NOT.
bool hasMathKernel(MathOp op, int32_t code);
bool hasLogicKernel(LogicOp op, int32_t code);

// Runs the kernel; nullopt when there is none for (op, code). Operands are used at the
// instruction's width (the low 16 bits for W16).
std::optional<RegResult> runMathKernel(Width width, MathOp op, int32_t code, uint32_t v1, uint32_t v2);
std::optional<RegResult> runLogicKernel(Width width, LogicOp op, int32_t code, uint32_t v1, uint32_t v2);
// Moves value through the register of bit regBit and back; nullopt for another bit.
std::optional<uint32_t> runRegisterKernel(Width width, int32_t regBit, uint32_t value);

// The result the instruction defines, by ordinary arithmetic.
RegResult expectedMath(Width width, MathOp op, uint32_t v1, uint32_t v2);
RegResult expectedLogic(Width width, LogicOp op, uint32_t v1, uint32_t v2);
uint32_t expectedRegister(Width width, uint32_t value);

// The shift count the shift kernels are given: counts above 8 (compared as signed numbers of
// the width) become 8; others stay as they are.
uint32_t clampShiftCount(Width width, uint32_t count);

// Operands for which the instruction raises a divide error (divisor 0, or a quotient that does
// not fit: the most negative value divided by -1).
bool mathWouldFault(Width width, MathOp op, uint32_t v1, uint32_t v2);

// The verdict of one kernel: its registers compared with what the caller expects.
bool mathKernelAgrees(Width width, MathOp op, int32_t code, uint32_t v1, uint32_t v2, const RegResult& expected);
bool logicKernelAgrees(Width width, LogicOp op, int32_t code, uint32_t v1, uint32_t v2, const RegResult& expected);
bool registerKernelAgrees(Width width, int32_t regBit, uint32_t value, uint32_t expected);

}  // namespace hvx::cpu
