// The results the integer instructions define, computed with unsigned (modular) and 64-bit
// arithmetic so that no case relies on signed overflow.
#include "cputest/integer_kernels.h"

namespace hvx::cpu {

namespace {

uint32_t maskOf(Width width) { return width == Width::W16 ? 0xFFFFu : 0xFFFFFFFFu; }
unsigned bitsOf(Width width) { return width == Width::W16 ? 16u : 32u; }

// The operand as a signed number of the instruction's width.
int64_t signedOf(Width width, uint32_t v) {
  return width == Width::W16 ? static_cast<int64_t>(static_cast<int16_t>(static_cast<uint16_t>(v)))
                             : static_cast<int64_t>(static_cast<int32_t>(v));
}

}  // namespace

uint32_t clampShiftCount(Width width, uint32_t count) {
  const uint32_t narrowed = count & maskOf(width);
  return signedOf(width, narrowed) > 8 ? 8u : narrowed;
}

bool mathWouldFault(Width width, MathOp op, uint32_t v1, uint32_t v2) {
  if (op != MathOp::Div && op != MathOp::Idiv) return false;
  const uint32_t mask = maskOf(width);
  if ((v2 & mask) == 0) return true;
  if (op == MathOp::Idiv) {
    const uint32_t mostNegative = width == Width::W16 ? 0x8000u : 0x80000000u;
    return (v1 & mask) == mostNegative && (v2 & mask) == mask;  // most negative / -1
  }
  return false;
}

RegResult expectedMath(Width width, MathOp op, uint32_t v1, uint32_t v2) {
  const uint32_t mask = maskOf(width);
  const unsigned bits = bitsOf(width);
  const uint32_t a = v1 & mask;
  const uint32_t b = v2 & mask;
  switch (op) {
    case MathOp::Add: return {(a + b) & mask, 0};
    case MathOp::Sub: return {(a - b) & mask, 0};
    case MathOp::Inc: return {(a + 1) & mask, 0};
    case MathOp::Dec: return {(a - 1) & mask, 0};
    case MathOp::Mul: {
      const uint64_t product = static_cast<uint64_t>(a) * b;
      return {static_cast<uint32_t>(product) & mask, static_cast<uint32_t>(product >> bits) & mask};
    }
    case MathOp::Imul: {
      const uint64_t product = static_cast<uint64_t>(signedOf(width, a) * signedOf(width, b));
      return {static_cast<uint32_t>(product) & mask, static_cast<uint32_t>(product >> bits) & mask};
    }
    case MathOp::Div:
      if (b == 0) return {};
      return {a / b, a % b};
    case MathOp::Idiv: {
      const int64_t divisor = signedOf(width, b);
      if (divisor == 0) return {};
      // 64-bit division rounds toward zero like the instruction and cannot overflow here.
      const int64_t dividend = signedOf(width, a);
      return {static_cast<uint32_t>(dividend / divisor) & mask, static_cast<uint32_t>(dividend % divisor) & mask};
    }
    case MathOp::Shr:
    case MathOp::Shl: {
      // The processor uses the low five bits of CL; a 16-bit register shifted by 16 or more is 0.
      const unsigned count = b & 31u;
      const uint64_t shifted = op == MathOp::Shr ? static_cast<uint64_t>(a) >> count : static_cast<uint64_t>(a) << count;
      return {static_cast<uint32_t>(shifted) & mask, 0};
    }
  }
  return {};
}

RegResult expectedLogic(Width width, LogicOp op, uint32_t v1, uint32_t v2) {
  const uint32_t mask = maskOf(width);
  switch (op) {
    case LogicOp::And: return {v1 & v2 & mask, 0};
    case LogicOp::Or: return {(v1 | v2) & mask, 0};
    case LogicOp::Xor: return {(v1 ^ v2) & mask, 0};
    case LogicOp::Not: return {~v1 & mask, 0};
  }
  return {};
}

uint32_t expectedRegister(Width width, uint32_t value) { return value & maskOf(width); }

}  // namespace hvx::cpu
