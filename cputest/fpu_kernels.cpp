/*
 * Each x87 instruction under test gets its own routine, generated by macros from an instruction
 * table and reached through the runX87* dispatchers by FpuOp. The expected* functions compute,
 * with ordinary C++ double and 64-bit integer arithmetic, what a sound unit may give for the same
 * operands. A caller runs a kernel and checks its bits against the matching expectation.
 * Floating-point results may match any of a small set of accepted bit patterns, while FISUB and
 * FIMUL have exactly one answer. planFidiv picks a divisor that forces the FIDIV quotient to be 1
 * or 2. The functions share no state, because every kernel saves and restores the control word
 * itself.
 */
#include "cputest/fpu_kernels.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace hvx::cpu {

namespace {

// All exceptions masked, 53-bit precision, round to nearest.
constexpr uint16_t kKernelControl = 0x027F;

// Each kernel saves the control word, runs under kKernelControl, clears the exception flags it
// raised and restores the control word. It pushes one value and pops it again.
#define HVX_X87_BINARY(name, insn)                                                   \
  double name(double a, double b) {                                                 \
    double out;                                                                     \
    uint16_t saved;                                                                 \
    const uint16_t control = kKernelControl;                                        \
    asm volatile("fnstcw %[saved]\n\t"                                              \
                 "fldcw %[control]\n\t"                                             \
                 "fldl %[a]\n\t" insn "l %[b]\n\t"                                  \
                 "fstpl %[out]\n\t"                                                 \
                 "fnclex\n\t"                                                       \
                 "fldcw %[saved]"                                                   \
                 : [out] "=m"(out), [saved] "=m"(saved)                             \
                 : [control] "m"(control), [a] "m"(a), [b] "m"(b)                   \
                 : "st", "cc");                                                     \
    return out;                                                                     \
  }

// Same shape as the binary kernel, but FILD loads a as a 32-bit integer, the m32 form takes b, and
// FISTP rounds to nearest. An out-of-range or invalid result stores the integer indefinite because
// every exception is masked.
#define HVX_X87_INTEGER(name, insn)                                                  \
  int32_t name(int32_t a, int32_t b) {                                              \
    int32_t out;                                                                    \
    uint16_t saved;                                                                 \
    const uint16_t control = kKernelControl;                                        \
    asm volatile("fnstcw %[saved]\n\t"                                              \
                 "fldcw %[control]\n\t"                                             \
                 "fildl %[a]\n\t" insn "l %[b]\n\t"                                 \
                 "fistpl %[out]\n\t"                                                \
                 "fnclex\n\t"                                                       \
                 "fldcw %[saved]"                                                   \
                 : [out] "=m"(out), [saved] "=m"(saved)                             \
                 : [control] "m"(control), [a] "m"(a), [b] "m"(b)                   \
                 : "st", "cc");                                                     \
    return out;                                                                     \
  }

// The unused second parameter gives the unary kernels the same two-argument shape as the others.
// runX87Unary passes 0 for it.
#define HVX_X87_UNARY(name, insn)                                                    \
  double name(double a, double) {                                                   \
    double out;                                                                     \
    uint16_t saved;                                                                 \
    const uint16_t control = kKernelControl;                                        \
    asm volatile("fnstcw %[saved]\n\t"                                              \
                 "fldcw %[control]\n\t"                                             \
                 "fldl %[a]\n\t" insn "\n\t"                                        \
                 "fstpl %[out]\n\t"                                                 \
                 "fnclex\n\t"                                                       \
                 "fldcw %[saved]"                                                   \
                 : [out] "=m"(out), [saved] "=m"(saved)                             \
                 : [control] "m"(control), [a] "m"(a)                               \
                 : "st", "cc");                                                     \
    return out;                                                                     \
  }

// The instruction table.
#define HVX_X87_DOUBLE_OPS(X) X(fadd, "fadd") X(fsub, "fsub") X(fmul, "fmul") X(fdiv, "fdiv")
#define HVX_X87_INTEGER_OPS(X) X(fisub, "fisub") X(fimul, "fimul") X(fidiv, "fidiv")
#define HVX_X87_UNARY_OPS(X) X(fabs_, "fabs") X(fchs, "fchs") X(fsqrt, "fsqrt")

// Each table entry expands to one kernel function in this anonymous namespace, for example
// fadd(double, double) built around the "faddl" instruction.
HVX_X87_DOUBLE_OPS(HVX_X87_BINARY)
HVX_X87_INTEGER_OPS(HVX_X87_INTEGER)
HVX_X87_UNARY_OPS(HVX_X87_UNARY)

constexpr uint64_t kSignBit = 0x8000000000000000ull;
// The top significand bit of a double. Setting it turns a signalling NaN into a quiet one with the
// same payload.
constexpr uint64_t kQuietBit = 0x0008000000000000ull;

// Loading a signalling NaN onto the x87 stack quiets it.
uint64_t quieted(double nan) { return bitsOf(nan) | kQuietBit; }

// Adds a pattern only if it is not already present, so accepted[] never holds duplicates. The
// callers add at most three patterns, which is the array's capacity.
void add(FpExpectation& e, uint64_t bits) {
  for (int i = 0; i < e.count; ++i)
    if (e.accepted[i] == bits) return;
  e.accepted[e.count++] = bits;
}

}  // namespace

uint64_t bitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double fromBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double runX87Binary(FpuOp op, double a, double b) {
  switch (op) {
    case FpuOp::Fadd: return fadd(a, b);
    case FpuOp::Fsub: return fsub(a, b);
    case FpuOp::Fmul: return fmul(a, b);
    case FpuOp::Fdiv: return fdiv(a, b);
    // Only the four binary ops are served here. Any other op yields a quiet NaN instead of running
    // an instruction.
    default: return std::numeric_limits<double>::quiet_NaN();
  }
}

double runX87Unary(FpuOp op, double a) {
  switch (op) {
    case FpuOp::Fabs: return fabs_(a, 0);
    case FpuOp::Fchs: return fchs(a, 0);
    case FpuOp::Fsqrt: return fsqrt(a, 0);
    default: return std::numeric_limits<double>::quiet_NaN();
  }
}

int32_t runX87Integer(FpuOp op, int32_t a, int32_t b) {
  switch (op) {
    case FpuOp::Fisub: return fisub(a, b);
    case FpuOp::Fimul: return fimul(a, b);
    case FpuOp::Fidiv: return fidiv(a, b);
    default: return 0;
  }
}

int32_t truncateToInt32(double value) {
  // The negated comparison sends NaN to the indefinite as well, since every comparison with NaN is
  // false. The bounds are exclusive, so -2147483648.9 passes and truncates to INT_MIN, while
  // 2147483648.0 gives the indefinite.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);  // in range: truncation toward zero is defined
}

bool FpExpectation::accepts(double result) const {
  const uint64_t bits = bitsOf(result);
  for (int i = 0; i < count; ++i)
    if (accepted[i] == bits) return true;
  return false;
}

FpExpectation expectedX87Binary(FpuOp op, double a, double b) {
  FpExpectation e;
  const bool nanA = std::isnan(a), nanB = std::isnan(b);
  // A NaN operand decides the result before the op is looked at. Both operands NaN gives two
  // accepted patterns, one NaN gives one.
  if (nanA || nanB) {
    // A NaN operand comes through quieted; of two, the x87 unit keeps the one with the larger
    // significand, either of which is a valid outcome here.
    if (nanA) add(e, quieted(a));
    if (nanB) add(e, quieted(b));
    return e;
  }
  double r = 0;
  switch (op) {
    case FpuOp::Fadd: r = a + b; break;
    case FpuOp::Fsub: r = a - b; break;
    case FpuOp::Fmul: r = a * b; break;
    case FpuOp::Fdiv: r = a / b; break;
    // Any op that is not one of the four binary ops returns an expectation with count 0, which
    // accepts nothing.
    default: return e;
  }
  add(e, bitsOf(r));
  // Only a nonzero finite product or quotient whose magnitude is below the smallest normal double
  // (subnormal, or zero from underflow) is rounded twice. In that case the neighbours one step up
  // and down are also accepted, for up to three patterns in all.
  const bool doubleRounded = (op == FpuOp::Fmul || op == FpuOp::Fdiv) && std::isfinite(a) && std::isfinite(b) &&
                             a != 0 && b != 0 && std::fabs(r) < std::numeric_limits<double>::min();
  if (doubleRounded) {
    add(e, bitsOf(std::nextafter(r, std::numeric_limits<double>::infinity())));
    add(e, bitsOf(std::nextafter(r, -std::numeric_limits<double>::infinity())));
  }
  return e;
}

FpExpectation expectedX87Unary(FpuOp op, double a) {
  FpExpectation e;
  const bool nan = std::isnan(a);
  switch (op) {
    // On a NaN, FABS clears and FCHS flips the sign of the already quieted value, so the quieting
    // and the sign change combine.
    case FpuOp::Fabs: add(e, nan ? (quieted(a) & ~kSignBit) : bitsOf(std::fabs(a))); break;
    case FpuOp::Fchs: add(e, nan ? (quieted(a) ^ kSignBit) : (bitsOf(a) ^ kSignBit)); break;
    case FpuOp::Fsqrt: add(e, nan ? quieted(a) : bitsOf(std::sqrt(a))); break;
    default: break;
  }
  return e;
}

int32_t expectedX87Integer(FpuOp op, int32_t a, int32_t b) {
  int64_t exact = 0;
  switch (op) {
    case FpuOp::Fisub: exact = static_cast<int64_t>(a) - b; break;
    case FpuOp::Fimul: exact = static_cast<int64_t>(a) * b; break;
    default: return 0;
  }
  // For example, FIMUL with 65536 and 65536 gives exactly 2^32, which does not fit in int32_t, so
  // the expected value is INT_MIN. The 64-bit arithmetic keeps the exact value from overflowing
  // before this test.
  if (exact < std::numeric_limits<int32_t>::min() || exact > std::numeric_limits<int32_t>::max())
    return std::numeric_limits<int32_t>::min();  // the integer indefinite that FISTP stores
  return static_cast<int32_t>(exact);
}

bool fidivWouldFault(int32_t i1, int32_t i2) { return i1 == std::numeric_limits<int32_t>::min() && i2 == -1; }

FidivPlan planFidiv(int32_t i1, int32_t i2) {
  FidivPlan plan;
  // In these cases the plan keeps execute false, so FIDIV is never run for a zero divisor or for
  // the one pair that faults.
  if (i2 == 0 || fidivWouldFault(i1, i2)) return plan;
  // m is the multiple of i2 nearest to i1 toward zero. It is 0 exactly when |i1| < |i2|, for
  // example i1 = 2 and i2 = 5.
  const int64_t m = (static_cast<int64_t>(i1) / i2) * i2;
  if (m == 0) return plan;
  const int64_t q = i1 / m;
  // f is the fractional part of |i1/m|, and round to nearest decides on it. For i1 = 5 and i2 = 3:
  // m = 3, q = 1, f = 0.667, so the expected value is 2. For i1 = 7 and i2 = 3: m = 6, f = 0.167,
  // so the expected value is 1.
  const double f = std::fabs(static_cast<double>(i1) / static_cast<double>(m)) - static_cast<double>(q < 0 ? -q : q);
  plan.execute = true;
  plan.divisor = static_cast<int32_t>(m);
  plan.expected = static_cast<int32_t>(f >= 0.5 ? q + 1 : q);
  return plan;
}

}  // namespace hvx::cpu
