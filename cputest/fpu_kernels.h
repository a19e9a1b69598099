#pragma once
// x87 kernels: one routine per floating-point instruction, each run with the unit set to
// 53-bit precision, rounding to nearest and every exception masked, so a sound processor gives
// exactly the double that ordinary double arithmetic gives. The caller's control word is put
// back after each one.
#include <cstdint>

namespace hvx::cpu {

// In the order of their bits in the operation mask (0x1, 0x2, ...).
enum class FpuOp { Fadd, Fsub, Fisub, Fmul, Fimul, Fdiv, Fidiv, Fabs, Fchs, Fsqrt };

// FLD a; F<op> m64 b; FSTP. For Fadd, Fsub, Fmul, Fdiv.
double runX87Binary(FpuOp op, double a, double b);
// FLD a; FABS / FCHS / FSQRT; FSTP.
double runX87Unary(FpuOp op, double a);
// FILD a; FISUB / FIMUL / FIDIV m32 b; FISTP (rounding to nearest).
int32_t runX87Integer(FpuOp op, int32_t a, int32_t b);

// The conversion of an operand for the integer instructions: truncation toward zero; NaN and
// values outside the 32-bit range give the processor's integer indefinite, 0x80000000.
int32_t truncateToInt32(double value);

// The doubles (as bit patterns) a sound x87 unit may produce. Usually one; when both operands
// are NaNs either one (quieted) is a valid result; and a product or quotient in the subnormal
// range may be one step off, since the x87 unit rounds it twice (to 53 bits with its wider
// exponent, then to the subnormal format).
struct FpExpectation {
  uint64_t accepted[3] = {};
  int count = 0;
  bool accepts(double result) const;
};

FpExpectation expectedX87Binary(FpuOp op, double a, double b);
FpExpectation expectedX87Unary(FpuOp op, double a);
// FISUB and FIMUL: the exact difference or product, or 0x80000000 when it does not fit.
int32_t expectedX87Integer(FpuOp op, int32_t a, int32_t b);

// The FIDIV check: i1 divided by m, the multiple of i2 nearest to i1 toward zero, so the
// quotient lies in [1, 2) and the stored result is 1 or 2. Passes without executing when i2 or
// m is 0. Faults for i1 = most negative and i2 = -1 (see fidivWouldFault).
bool fidivWouldFault(int32_t i1, int32_t i2);
struct FidivPlan {
  bool execute = false;  // false: the check passes without running the instruction
  int32_t divisor = 0;   // m
  int32_t expected = 0;  // 1 or 2
};
FidivPlan planFidiv(int32_t i1, int32_t i2);

uint64_t bitsOf(double value);
double fromBits(uint64_t bits);

}  // namespace hvx::cpu
