/*
 * Moves a 64-bit value through each of fourteen general-purpose registers with inline assembly and
 * reads it back. An X-macro list generates one through_<reg> function per register, and the
 * kKernels table of their addresses in the same order, which is the index order
 * runWideRegisterKernel uses.
 */
#include "cputest/wide_register_kernels.h"

namespace hvx::cpu {

namespace {

// The order here fixes each register's index.
#define HVX_WIDE_REGISTERS(X) \
  X(rax) X(rbx) X(rcx) X(rdx) X(rsi) X(rdi) X(r8) X(r9) X(r10) X(r11) X(r12) X(r13) X(r14) X(r15)

// Naming the register as a clobber makes the compiler save it, or keep its own values out of it,
// around the asm.
#define HVX_WIDE_KERNEL(reg)                                                                        \
  uint64_t through_##reg(uint64_t value) {                                                          \
    uint64_t out;                                                                                   \
    asm volatile("movq %[v], %%" #reg "\n\tmovq %%" #reg ", %[out]" : [out] "=m"(out) : [v] "m"(value) : #reg); \
    return out;                                                                                     \
  }
HVX_WIDE_REGISTERS(HVX_WIDE_KERNEL)

#define HVX_WIDE_ENTRY(reg) &through_##reg,
constexpr uint64_t (*kKernels[kWideRegisterCount])(uint64_t) = {HVX_WIDE_REGISTERS(HVX_WIDE_ENTRY)};

}  // namespace

uint64_t runWideRegisterKernel(int index, uint64_t value) {
  // An out-of-range index returns ~value, which differs from value in every bit, so an agreement
  // check fails.
  if (index < 0 || index >= kWideRegisterCount) return ~value;
  return kKernels[index](value);
}

bool wideRegistersAgree(uint64_t value) {
  for (int i = 0; i < kWideRegisterCount; ++i)
    if (runWideRegisterKernel(i, value) != value) return false;
  return true;
}

}  // namespace hvx::cpu
