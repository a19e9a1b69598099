// The register kernels, generated from tables of register combinations. Each kernel names its
// registers in the instruction text and declares them clobbered, so the compiler keeps nothing
// of its own there and reloads nothing from them afterwards.
#include "cputest/integer_kernels.h"

#include <iterator>

namespace hvx::cpu {

namespace {

using Kernel = RegResult (*)(uint32_t, uint32_t);
// Binds a register code to its generated kernel. For two-operand instructions the code is the sum
// of the two register bits; for INC, DEC, NOT and the round trips it is one bit. find matches it
// by a linear scan.
struct KernelEntry {
  int32_t code;
  Kernel run;
};

// "%%ax" / "%%eax" from the width prefix ("" or "e") and the register letter.
#define HVX_REG(P, r) "%%" P #r "x"
// Clobbers the whole 64-bit register, e.g. HVX_CLOBBER(b) gives "rbx", which covers the BX or EBX
// part that the 16- and 32-bit kernels write.
#define HVX_CLOBBER(r) "r" #r "x"
// DX / EDX, the upper half of a product or dividend.
#define HVX_DX(P) "%%" P "dx"

// Width parameters: mnemonic suffix, C type, register prefix, sign-extension of AX into DX.
#define HVX_W16 "w", uint16_t, "", "cwtd"
// Spread over the W, T, P and CWD parameters of the kernel macros: "l" turns "mov" into "movl",
// uint32_t is the operand type, and "e" turns HVX_REG(P, a) into "%%eax". HVX_W16 gives movw,
// uint16_t and "%%ax".
#define HVX_W32 "l", uint32_t, "e", "cltd"

// Register combinations. Two-operand instructions: destination d receives value 1, source s
// value 2. The pair code is the sum of the two register bits.
#define HVX_PAIRS(X, tag, ...)                                                     \
  X(tag, 3, a, b, __VA_ARGS__) X(tag, 5, a, c, __VA_ARGS__) X(tag, 6, b, c, __VA_ARGS__) \
  X(tag, 9, a, d, __VA_ARGS__) X(tag, 10, b, d, __VA_ARGS__) X(tag, 12, c, d, __VA_ARGS__)
// MUL and IMUL: AX times the other register of a pair that holds AX.
#define HVX_MUL_PAIRS(X, tag, ...) \
  X(tag, 3, a, b, __VA_ARGS__) X(tag, 5, a, c, __VA_ARGS__) X(tag, 9, a, d, __VA_ARGS__)
// DIV and IDIV: DX:AX divided by BX or CX.
#define HVX_DIV_PAIRS(X, tag, ...) X(tag, 3, a, b, __VA_ARGS__) X(tag, 5, a, c, __VA_ARGS__)
// Shifts: the register that is not CX is shifted by CL.
#define HVX_SHIFT_PAIRS(X, tag, ...) \
  X(tag, 5, a, c, __VA_ARGS__) X(tag, 6, b, c, __VA_ARGS__) X(tag, 12, d, c, __VA_ARGS__)
// Single registers by their bit.
#define HVX_SINGLES(X, tag, ...) \
  X(tag, 1, a, _, __VA_ARGS__) X(tag, 2, b, _, __VA_ARGS__) X(tag, 4, c, _, __VA_ARGS__) X(tag, 8, d, _, __VA_ARGS__)

// Pastes tag and code into the name a kernel macro gave its function, e.g. tag add16 and code 9
// make {9, &add16_9}. A table compiles only when it is built from the same family macro its
// kernels were generated with.
#define HVX_ENTRY(tag, code, d, s, ...) {code, &tag##_##code},

// d = value 1; s = value 2; insn s, d; result d.
#define HVX_BINARY_KERNEL(tag, code, d, s, insn, W, T, P, CWD)                              \
  RegResult tag##_##code(uint32_t v1, uint32_t v2) {                                       \
    T a = static_cast<T>(v1), b = static_cast<T>(v2), out;                                 \
    asm volatile("mov" W " %[a], " HVX_REG(P, d) "\n\t"                                    \
                 "mov" W " %[b], " HVX_REG(P, s) "\n\t"                                    \
                 insn W " " HVX_REG(P, s) ", " HVX_REG(P, d) "\n\t"                         \
                 "mov" W " " HVX_REG(P, d) ", %[out]"                                      \
                 : [out] "=m"(out)                                                         \
                 : [a] "rm"(a), [b] "rm"(b)                                                \
                 : HVX_CLOBBER(d), HVX_CLOBBER(s), "cc");                                  \
    return {out, 0};                                                                       \
  }

// AX = value 1; s = value 2; MUL/IMUL s; result DX:AX.
#define HVX_MUL_KERNEL(tag, code, d, s, insn, W, T, P, CWD)                                 \
  RegResult tag##_##code(uint32_t v1, uint32_t v2) {                                       \
    T a = static_cast<T>(v1), b = static_cast<T>(v2), lo, hi;                              \
    asm volatile("mov" W " %[a], " HVX_REG(P, a) "\n\t"                                    \
                 "mov" W " %[b], " HVX_REG(P, s) "\n\t"                                    \
                 insn W " " HVX_REG(P, s) "\n\t"                                           \
                 "mov" W " " HVX_REG(P, a) ", %[lo]\n\t"                                   \
                 "mov" W " " HVX_DX(P) ", %[hi]"                                      \
                 : [lo] "=m"(lo), [hi] "=m"(hi)                                            \
                 : [a] "rm"(a), [b] "rm"(b)                                                \
                 : "rax", "rdx", HVX_CLOBBER(s), "cc");                                    \
    return {lo, hi};                                                                       \
  }

// DX:AX = value 1 (DX zero for DIV, the sign of AX for IDIV); s = value 2; result AX, DX.
#define HVX_DIV_KERNEL(tag, code, d, s, insn, extend, W, T, P, CWD)                         \
  RegResult tag##_##code(uint32_t v1, uint32_t v2) {                                       \
    T a = static_cast<T>(v1), b = static_cast<T>(v2), q, r;                                \
    asm volatile("mov" W " %[a], " HVX_REG(P, a) "\n\t"                                    \
                 extend "\n\t"                                                             \
                 "mov" W " %[b], " HVX_REG(P, s) "\n\t"                                    \
                 insn W " " HVX_REG(P, s) "\n\t"                                           \
                 "mov" W " " HVX_REG(P, a) ", %[q]\n\t"                                    \
                 "mov" W " " HVX_DX(P) ", %[r]"                                       \
                 : [q] "=m"(q), [r] "=m"(r)                                                \
                 : [a] "rm"(a), [b] "rm"(b)                                                \
                 : "rax", "rdx", HVX_CLOBBER(s), "cc");                                    \
    return {q, r};                                                                         \
  }

// d = value 1; CX = value 2 (the count); SHR/SHL d, CL; result d.
#define HVX_SHIFT_KERNEL(tag, code, d, s, insn, W, T, P, CWD)                               \
  RegResult tag##_##code(uint32_t v1, uint32_t v2) {                                       \
    T a = static_cast<T>(v1), n = static_cast<T>(v2), out;                                 \
    asm volatile("mov" W " %[a], " HVX_REG(P, d) "\n\t"                                    \
                 "mov" W " %[n], " HVX_REG(P, c) "\n\t"                                    \
                 insn W " %%cl, " HVX_REG(P, d) "\n\t"                                     \
                 "mov" W " " HVX_REG(P, d) ", %[out]"                                      \
                 : [out] "=m"(out)                                                         \
                 : [a] "rm"(a), [n] "rm"(n)                                                \
                 : HVX_CLOBBER(d), "rcx", "cc");                                           \
    return {out, 0};                                                                       \
  }

// d = value 1; INC/DEC/NOT d; result d.
#define HVX_UNARY_KERNEL(tag, code, d, s, insn, W, T, P, CWD)                               \
  RegResult tag##_##code(uint32_t v1, uint32_t) {                                          \
    T a = static_cast<T>(v1), out;                                                         \
    asm volatile("mov" W " %[a], " HVX_REG(P, d) "\n\t"                                    \
                 insn W " " HVX_REG(P, d) "\n\t"                                           \
                 "mov" W " " HVX_REG(P, d) ", %[out]"                                      \
                 : [out] "=m"(out)                                                         \
                 : [a] "rm"(a)                                                             \
                 : HVX_CLOBBER(d), "cc");                                                  \
    return {out, 0};                                                                       \
  }

// d = value; store d; result d.
#define HVX_ROUNDTRIP_KERNEL(tag, code, d, s, W, T, P, CWD)                                 \
  RegResult tag##_##code(uint32_t v1, uint32_t) {                                          \
    T a = static_cast<T>(v1), out;                                                         \
    asm volatile("mov" W " %[a], " HVX_REG(P, d) "\n\t"                                    \
                 "mov" W " " HVX_REG(P, d) ", %[out]"                                      \
                 : [out] "=m"(out)                                                         \
                 : [a] "rm"(a)                                                             \
                 : HVX_CLOBBER(d));                                                        \
    return {out, 0};                                                                       \
  }

// ---- The kernels --------------------------------------------------------------------------

HVX_PAIRS(HVX_BINARY_KERNEL, add16, "add", HVX_W16)
HVX_PAIRS(HVX_BINARY_KERNEL, add32, "add", HVX_W32)
HVX_PAIRS(HVX_BINARY_KERNEL, sub16, "sub", HVX_W16)
HVX_PAIRS(HVX_BINARY_KERNEL, sub32, "sub", HVX_W32)
HVX_PAIRS(HVX_BINARY_KERNEL, and16, "and", HVX_W16)
HVX_PAIRS(HVX_BINARY_KERNEL, and32, "and", HVX_W32)
HVX_PAIRS(HVX_BINARY_KERNEL, or16, "or", HVX_W16)
HVX_PAIRS(HVX_BINARY_KERNEL, or32, "or", HVX_W32)
HVX_PAIRS(HVX_BINARY_KERNEL, xor16, "xor", HVX_W16)
HVX_PAIRS(HVX_BINARY_KERNEL, xor32, "xor", HVX_W32)

HVX_MUL_PAIRS(HVX_MUL_KERNEL, mul16, "mul", HVX_W16)
HVX_MUL_PAIRS(HVX_MUL_KERNEL, mul32, "mul", HVX_W32)
HVX_MUL_PAIRS(HVX_MUL_KERNEL, imul16, "imul", HVX_W16)
HVX_MUL_PAIRS(HVX_MUL_KERNEL, imul32, "imul", HVX_W32)

HVX_DIV_PAIRS(HVX_DIV_KERNEL, div16, "div", "xorw %%dx, %%dx", HVX_W16)
HVX_DIV_PAIRS(HVX_DIV_KERNEL, div32, "div", "xorl %%edx, %%edx", HVX_W32)
HVX_DIV_PAIRS(HVX_DIV_KERNEL, idiv16, "idiv", "cwtd", HVX_W16)
HVX_DIV_PAIRS(HVX_DIV_KERNEL, idiv32, "idiv", "cltd", HVX_W32)

HVX_SHIFT_PAIRS(HVX_SHIFT_KERNEL, shr16, "shr", HVX_W16)
HVX_SHIFT_PAIRS(HVX_SHIFT_KERNEL, shr32, "shr", HVX_W32)
HVX_SHIFT_PAIRS(HVX_SHIFT_KERNEL, shl16, "shl", HVX_W16)
HVX_SHIFT_PAIRS(HVX_SHIFT_KERNEL, shl32, "shl", HVX_W32)

HVX_SINGLES(HVX_UNARY_KERNEL, inc16, "inc", HVX_W16)
HVX_SINGLES(HVX_UNARY_KERNEL, inc32, "inc", HVX_W32)
HVX_SINGLES(HVX_UNARY_KERNEL, dec16, "dec", HVX_W16)
HVX_SINGLES(HVX_UNARY_KERNEL, dec32, "dec", HVX_W32)
HVX_SINGLES(HVX_UNARY_KERNEL, not16, "not", HVX_W16)
HVX_SINGLES(HVX_UNARY_KERNEL, not32, "not", HVX_W32)

HVX_SINGLES(HVX_ROUNDTRIP_KERNEL, reg16, HVX_W16)
HVX_SINGLES(HVX_ROUNDTRIP_KERNEL, reg32, HVX_W32)

// ---- Dispatch tables ----------------------------------------------------------------------

#define HVX_TABLE(name, FAMILY) constexpr KernelEntry name[] = {FAMILY(HVX_ENTRY, name)};

HVX_TABLE(add16, HVX_PAIRS)
HVX_TABLE(add32, HVX_PAIRS)
HVX_TABLE(sub16, HVX_PAIRS)
HVX_TABLE(sub32, HVX_PAIRS)
HVX_TABLE(and16, HVX_PAIRS)
HVX_TABLE(and32, HVX_PAIRS)
HVX_TABLE(or16, HVX_PAIRS)
HVX_TABLE(or32, HVX_PAIRS)
HVX_TABLE(xor16, HVX_PAIRS)
HVX_TABLE(xor32, HVX_PAIRS)
HVX_TABLE(mul16, HVX_MUL_PAIRS)
HVX_TABLE(mul32, HVX_MUL_PAIRS)
HVX_TABLE(imul16, HVX_MUL_PAIRS)
HVX_TABLE(imul32, HVX_MUL_PAIRS)
HVX_TABLE(div16, HVX_DIV_PAIRS)
HVX_TABLE(div32, HVX_DIV_PAIRS)
HVX_TABLE(idiv16, HVX_DIV_PAIRS)
HVX_TABLE(idiv32, HVX_DIV_PAIRS)
HVX_TABLE(shr16, HVX_SHIFT_PAIRS)
HVX_TABLE(shr32, HVX_SHIFT_PAIRS)
HVX_TABLE(shl16, HVX_SHIFT_PAIRS)
HVX_TABLE(shl32, HVX_SHIFT_PAIRS)
HVX_TABLE(inc16, HVX_SINGLES)
HVX_TABLE(inc32, HVX_SINGLES)
HVX_TABLE(dec16, HVX_SINGLES)
HVX_TABLE(dec32, HVX_SINGLES)
HVX_TABLE(not16, HVX_SINGLES)
HVX_TABLE(not32, HVX_SINGLES)
HVX_TABLE(reg16, HVX_SINGLES)
HVX_TABLE(reg32, HVX_SINGLES)

}  // namespace (kernels)

namespace {

// A half-open range over one dispatch array. {nullptr, nullptr} is the empty range, which find
// walks zero times.
struct Table {
  const KernelEntry* begin;
  const KernelEntry* end;
};

// N comes from the array's type, so end lies one past the last entry: 6 entries for HVX_PAIRS
// tables, 3 for MUL and shift tables, 2 for DIV and 4 for singles.
template <size_t N>
constexpr Table tableOf(const KernelEntry (&entries)[N]) {
  return {entries, entries + N};
}

// Picks the array by operation, then by width. The 16- and 32-bit arrays of an operation come from
// the same family macro, so they hold the same codes and only the instruction width differs.
Table mathTable(Width width, MathOp op) {
  const bool w16 = width == Width::W16;
  switch (op) {
    case MathOp::Add: return w16 ? tableOf(add16) : tableOf(add32);
    case MathOp::Sub: return w16 ? tableOf(sub16) : tableOf(sub32);
    case MathOp::Mul: return w16 ? tableOf(mul16) : tableOf(mul32);
    case MathOp::Imul: return w16 ? tableOf(imul16) : tableOf(imul32);
    case MathOp::Div: return w16 ? tableOf(div16) : tableOf(div32);
    case MathOp::Idiv: return w16 ? tableOf(idiv16) : tableOf(idiv32);
    case MathOp::Inc: return w16 ? tableOf(inc16) : tableOf(inc32);
    case MathOp::Dec: return w16 ? tableOf(dec16) : tableOf(dec32);
    case MathOp::Shr: return w16 ? tableOf(shr16) : tableOf(shr32);
    case MathOp::Shl: return w16 ? tableOf(shl16) : tableOf(shl32);
  }
  // Reached only for an enum value that none of the cases names; the empty range makes every
  // lookup in it miss.
  return {nullptr, nullptr};
}

// NOT takes its codes from the singles table, so it is found with one register bit (1, 2, 4 or 8),
// while AND, OR and XOR need a pair code such as 5.
Table logicTable(Width width, LogicOp op) {
  const bool w16 = width == Width::W16;
  switch (op) {
    case LogicOp::And: return w16 ? tableOf(and16) : tableOf(and32);
    case LogicOp::Or: return w16 ? tableOf(or16) : tableOf(or32);
    case LogicOp::Xor: return w16 ? tableOf(xor16) : tableOf(xor32);
    case LogicOp::Not: return w16 ? tableOf(not16) : tableOf(not32);
  }
  return {nullptr, nullptr};
}

// The first matching entry wins. The answer is nullptr when the code is not listed, e.g. Div with
// code 9 (AX and DX), since DX holds the dividend's upper half, or Shr with code 3, since every
// shift pair holds CX.
Kernel find(Table table, int32_t code) {
  for (const KernelEntry* e = table.begin; e != table.end; ++e)
    if (e->code == code) return e->run;
  return nullptr;
}

}  // namespace

// Tests bits 1, 2, 4 and 8 in that order: code 12 gives 4 and code 11 gives 1. Code 16 gives 0,
// because bits above bit 3 are never looked at.
int lowestRegisterBit(int32_t code) {
  for (int bit = 1; bit <= 8; bit <<= 1)
    if (code & bit) return bit;
  // Reached for any code whose bits 0-3 are all clear, such as 0 or 0x30.
  return 0;
}

// Consults only the 16-bit tables. That is enough because both widths of an operation list the
// same codes.
bool hasMathKernel(MathOp op, int32_t code) { return find(mathTable(Width::W16, op), code) != nullptr; }
bool hasLogicKernel(LogicOp op, int32_t code) { return find(logicTable(Width::W16, op), code) != nullptr; }

// Passes full 32-bit operands. Each kernel narrows them with static_cast to its width, so for W16
// the value 0x12345 enters the register as 0x2345.
std::optional<RegResult> runMathKernel(Width width, MathOp op, int32_t code, uint32_t v1, uint32_t v2) {
  Kernel kernel = find(mathTable(width, op), code);
  // Returns before anything runs, so an unlisted code never executes an instruction.
  if (!kernel) return std::nullopt;
  // mathWouldFault names the operands for which a DIV or IDIV kernel raises its divide error at
  // this call.
  return kernel(v1, v2);
}

// Same lookup and call as runMathKernel, over the logic tables. For NOT the unary kernel ignores
// v2.
std::optional<RegResult> runLogicKernel(Width width, LogicOp op, int32_t code, uint32_t v1, uint32_t v2) {
  Kernel kernel = find(logicTable(width, op), code);
  if (!kernel) return std::nullopt;
  return kernel(v1, v2);
}

// regBit must be exactly one register bit; a mask such as 3 finds no entry and yields nullopt.
std::optional<uint32_t> runRegisterKernel(Width width, int32_t regBit, uint32_t value) {
  Kernel kernel = find(width == Width::W16 ? tableOf(reg16) : tableOf(reg32), regBit);
  if (!kernel) return std::nullopt;
  // The round-trip kernel ignores its second argument, hence the 0. Only low is returned, because
  // these kernels leave high at 0.
  return kernel(value, 0).low;
}

// A missing kernel counts as disagreement, so an unsupported code gives false rather than a
// separate outcome. Both low and high are compared, so MUL, IMUL, DIV and IDIV are checked in
// DX/EDX as well.
bool mathKernelAgrees(Width width, MathOp op, int32_t code, uint32_t v1, uint32_t v2, const RegResult& expected) {
  const std::optional<RegResult> got = runMathKernel(width, op, code, v1, v2);
  return got && *got == expected;
}

// The logic kernels and expectedLogic both leave high at 0, so the comparison turns on low alone.
bool logicKernelAgrees(Width width, LogicOp op, int32_t code, uint32_t v1, uint32_t v2, const RegResult& expected) {
  const std::optional<RegResult> got = runLogicKernel(width, op, code, v1, v2);
  return got && *got == expected;
}

// A bit with no round-trip kernel gives nullopt, which counts as false.
bool registerKernelAgrees(Width width, int32_t regBit, uint32_t value, uint32_t expected) {
  const std::optional<uint32_t> got = runRegisterKernel(width, regBit, value);
  return got && *got == expected;
}

}  // namespace hvx::cpu
