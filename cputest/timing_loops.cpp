/*
 * Repeats fixed blocks of 16-bit integer and x87 arithmetic `count` times so they can be timed.
 * The integer blocks are inline assembly assembled from string macros. Every operation reloads its
 * operands from memory first, because the previous one overwrote its destination. No result is
 * kept: the integer blocks only declare the registers they clobber, and the x87 block pops each
 * result into a local that is never read.
 */
#include "cputest/timing_loops.h"

namespace hvx::cpu {

namespace {

// Six ADD (or SUB) shapes between AX, BX, CX and DX loaded from a and b.
#define HVX_ADD_SUB_ROUND(insn)                                  \
  "movw %[a], %%ax\n\tmovw %[b], %%bx\n\t" insn " %%ax, %%bx\n\t" \
  "movw %[a], %%ax\n\tmovw %[b], %%cx\n\t" insn " %%ax, %%cx\n\t" \
  "movw %[a], %%ax\n\tmovw %[b], %%dx\n\t" insn " %%ax, %%dx\n\t" \
  "movw %[b], %%cx\n\tmovw %[a], %%bx\n\t" insn " %%bx, %%cx\n\t" \
  "movw %[a], %%bx\n\tmovw %[b], %%dx\n\t" insn " %%dx, %%bx\n\t" \
  "movw %[a], %%cx\n\tmovw %[b], %%dx\n\t" insn " %%dx, %%cx\n\t"

// AX = a times BX, CX and DX holding b.
#define HVX_MUL_ROUND(insn)                                           \
  "movw %[a], %%ax\n\tmovw %[b], %%bx\n\t" insn " %%bx\n\t"            \
  "movw %[a], %%ax\n\tmovw %[b], %%cx\n\t" insn " %%cx\n\t"            \
  "movw %[a], %%ax\n\tmovw %[b], %%dx\n\t" insn " %%dx\n\t"

// AX = lo (at most 127) divided by BL, CL and DL holding d: the quotient always fits a byte.
#define HVX_DIV_ROUND(insn)                                           \
  "movw %[lo], %%ax\n\tmovb %[d], %%bl\n\t" insn " %%bl\n\t"           \
  "movw %[lo], %%ax\n\tmovb %[d], %%cl\n\t" insn " %%cl\n\t"           \
  "movw %[lo], %%ax\n\tmovb %[d], %%dl\n\t" insn " %%dl\n\t"

// INC or DEC of each of the four registers, each freshly loaded with a.
#define HVX_STEP_ROUND(insn)                                          \
  "movw %[a], %%ax\n\t" insn " %%ax\n\t"                               \
  "movw %[a], %%bx\n\t" insn " %%bx\n\t"                               \
  "movw %[a], %%cx\n\t" insn " %%cx\n\t"                               \
  "movw %[a], %%dx\n\t" insn " %%dx\n\t"

}  // namespace

void runIntegerTimingLoop(uint32_t count, uint32_t a, uint32_t b) {
  // Only the low 16 bits of a and b reach the word instructions.
  const uint16_t a16 = static_cast<uint16_t>(a), b16 = static_cast<uint16_t>(b);
  // Masking to 7 bits keeps AX at most 127 for the byte division; a = 0x1234 gives lo = 0x34 = 52.
  const uint16_t lo = a16 & 0x7F;
  // The divisor is b's low byte. b = 0x0507 gives d = 7, so DIVB of 52 leaves quotient 7 in AL and
  // remainder 3 in AH.
  const uint8_t d = static_cast<uint8_t>(b16);
  for (uint32_t round = 0; round < count; ++round) {
    // MULW and IMULW write the product to DX:AX, which is why RDX is clobbered along with the
    // registers the block loads.
    asm volatile(HVX_ADD_SUB_ROUND("addw") HVX_ADD_SUB_ROUND("subw") HVX_MUL_ROUND("mulw") HVX_MUL_ROUND("imulw")
                 :
                 : [a] "m"(a16), [b] "m"(b16)
                 : "rax", "rbx", "rcx", "rdx", "cc");
    // Dividing by zero would raise a divide error, so the division block runs only for a nonzero
    // d.
    if (d != 0) {
      asm volatile(HVX_DIV_ROUND("divb") HVX_DIV_ROUND("idivb")
                   :
                   : [lo] "m"(lo), [d] "m"(d)
                   : "rax", "rbx", "rcx", "rdx", "cc");
    }
    asm volatile(HVX_STEP_ROUND("incw") HVX_STEP_ROUND("decw")
                 :
                 : [a] "m"(a16)
                 : "rax", "rbx", "rcx", "rdx", "cc");
  }
}

void runFpuTimingLoop(uint32_t count, float a, float b) {
  double sink;
  for (uint32_t round = 0; round < count; ++round) {
    // Each group loads a, applies the operation with b from memory, and FSTPL pops the result as a
    // double, leaving the x87 stack as it started.
    asm volatile("flds %[a]\n\tfadds %[b]\n\tfstpl %[out]\n\t"
                 "flds %[a]\n\tfsubs %[b]\n\tfstpl %[out]\n\t"
                 "flds %[a]\n\tfmuls %[b]\n\tfstpl %[out]"
                 : [out] "=m"(sink)
                 : [a] "m"(a), [b] "m"(b)
                 : "st", "cc");
    // FDIV runs only for a nonzero b; with b zero, each round does three x87 operations instead of
    // four.
    if (b != 0.0f) {
      asm volatile("flds %[a]\n\tfdivs %[b]\n\tfstpl %[out]" : [out] "=m"(sink) : [a] "m"(a), [b] "m"(b) : "st", "cc");
    }
  }
}

}  // namespace hvx::cpu
