/*
 * Runs each of the sixteen SSSE3 instructions in its MMX and XMM form on operands built from two
 * 32-bit values, and computes the result the instruction defines lane by lane in plain C++.
 * ssse3Operands lays out both registers. runSsse3Kernel copies them into the inline-assembly
 * kernel that kKernels holds for the op's enum value. expectedSsse3 feeds the same operands to the
 * helpers absolute, horizontal and sign, or to its own loops. ssse3KernelAgrees compares all
 * sixteen bytes; an MMX result fills only the first eight, and both paths leave the other eight
 * zero, so the comparison still holds.
 */
#include "cputest/ssse3_kernels.h"

#include <algorithm>
#include <cstring>

namespace hvx::cpu {

namespace {

// Raw 16 bytes handed to the XMM kernels as a memory operand; MOVDQU reads and writes it with no
// alignment requirement.
struct Xmm {
  uint8_t bytes[16];
};

// Destination in MM0 / XMM0, source in MM1 / XMM1.
#define HVX_SSSE3_KERNELS(name, mmxText, xmmText)                                                   \
  uint64_t name##_mmx(uint64_t a, uint64_t b) {                                                     \
    uint64_t out;                                                                                   \
    asm volatile("movq %[a], %%mm0\n\t"                                                             \
                 "movq %[b], %%mm1\n\t" mmxText "\n\t"                                              \
                 "movq %%mm0, %[out]\n\t"                                                           \
                 "emms"                                                                             \
                 : [out] "=m"(out)                                                                  \
                 : [a] "m"(a), [b] "m"(b)                                                           \
                 : "mm0", "mm1");                                                                   \
    return out;                                                                                     \
  }                                                                                                 \
  Xmm name##_xmm(const Xmm& a, const Xmm& b) {                                                      \
    Xmm out;                                                                                        \
    asm volatile("movdqu %[a], %%xmm0\n\t"                                                          \
                 "movdqu %[b], %%xmm1\n\t" xmmText "\n\t"                                           \
                 "movdqu %%xmm0, %[out]"                                                            \
                 : [out] "=m"(out)                                                                  \
                 : [a] "m"(a), [b] "m"(b)                                                           \
                 : "xmm0", "xmm1");                                                                 \
    return out;                                                                                     \
  }

// In AT&T order MM1/XMM1 is the source and MM0/XMM0 the destination, which is also the register
// the kernel stores back.
#define HVX_TWO(name) HVX_SSSE3_KERNELS(name, #name " %%mm1, %%mm0", #name " %%xmm1, %%xmm0")
// The absolute-value instructions read and overwrite the destination only, so the source register
// the kernel loads plays no part in the result.
#define HVX_ONE(name) HVX_SSSE3_KERNELS(name, #name " %%mm0, %%mm0", #name " %%xmm0, %%xmm0")

// Each line defines name_mmx and name_xmm; the PALIGNR immediates, 1 and 5, must stay equal to the
// shift expectedSsse3 uses for each form.
HVX_ONE(pabsb)
HVX_ONE(pabsd)
HVX_ONE(pabsw)
HVX_SSSE3_KERNELS(palignr, "palignr $1, %%mm1, %%mm0", "palignr $5, %%xmm1, %%xmm0")
HVX_TWO(phaddd)
HVX_TWO(phaddsw)
HVX_TWO(phaddw)
HVX_TWO(phsubd)
HVX_TWO(phsubsw)
HVX_TWO(phsubw)
HVX_TWO(pmaddubsw)
HVX_TWO(pmulhrsw)
HVX_TWO(pshufb)
HVX_TWO(psignb)
HVX_TWO(psignd)
HVX_TWO(psignw)

struct KernelPair {
  // The 64-bit form takes and returns the register as one integer, least significant byte first,
  // the layout runSsse3Kernel copies in and out.
  uint64_t (*mmx)(uint64_t, uint64_t);
  Xmm (*xmm)(const Xmm&, const Xmm&);
};
#define HVX_PAIR(name) KernelPair{&name##_mmx, &name##_xmm}
// Indexed by Ssse3Op.
constexpr KernelPair kKernels[kSsse3OpCount] = {
    HVX_PAIR(pabsb),   HVX_PAIR(pabsd),   HVX_PAIR(pabsw),     HVX_PAIR(palignr),
    HVX_PAIR(phaddd),  HVX_PAIR(phaddsw), HVX_PAIR(phaddw),    HVX_PAIR(phsubd),
    HVX_PAIR(phsubsw), HVX_PAIR(phsubw),  HVX_PAIR(pmaddubsw), HVX_PAIR(pmulhrsw),
    HVX_PAIR(pshufb),  HVX_PAIR(psignb),  HVX_PAIR(psignd),    HVX_PAIR(psignw)};

// Register width in bytes; the lane loops run size / width times, e.g. 16 / 2 = 8 words for XMM.
int sizeOf(SimdForm form) { return form == SimdForm::Mmx ? 8 : 16; }

// Writes v into the first `times` double words, least significant byte first; the remaining bytes
// keep the zero from SimdValue's initializer. times 2 with v = 0x01020304 gives 04 03 02 01 04 03
// 02 01, then eight zeros.
SimdValue repeated(uint32_t v, int times) {
  SimdValue out;
  for (int i = 0; i < times; ++i) std::memcpy(out.bytes.data() + 4 * i, &v, 4);
  return out;
}

// Lane access on a value of `size` bytes, little-endian.
int64_t lane(const SimdValue& v, int width, int i, bool isSigned) {
  // Copies width bytes (1, 2 or 4) into the low end of raw; on little-endian x86 this is the lane
  // zero-extended.
  uint64_t raw = 0;
  std::memcpy(&raw, v.bytes.data() + width * i, width);
  if (!isSigned) return static_cast<int64_t>(raw);
  // Example, width 1 and byte 0xFF: raw << 56 puts the byte at the top, and shifting back
  // arithmetically by 56 gives -1.
  const int shift = 64 - 8 * width;
  return static_cast<int64_t>(raw << shift) >> shift;  // sign-extend (arithmetic shift, C++20)
}

void setLane(SimdValue& v, int width, int i, int64_t value) {
  // Only the low width bytes are stored, so an unsaturated result wraps: the words 0x7FFF + 1
  // store 0x8000.
  const uint64_t raw = static_cast<uint64_t>(value);
  std::memcpy(v.bytes.data() + width * i, &raw, width);
}

// Signed-word saturation for PHADDSW, PHSUBSW and PMADDUBSW; 40000 becomes 32767 and -40000
// becomes -32768.
int64_t saturate16(int64_t x) { return std::clamp<int64_t>(x, -32768, 32767); }

SimdValue absolute(const SimdValue& d, int size, int width) {
  SimdValue out;
  for (int i = 0; i < size / width; ++i) {
    const int64_t x = lane(d, width, i, true);
    setLane(out, width, i, x < 0 ? -x : x);  // the most negative lane stays as it is
  }
  return out;
}

// Horizontal add or subtract: the lane pairs of the destination, then those of the source.
SimdValue horizontal(const SimdValue& d, const SimdValue& s, int size, int width, bool subtract, bool saturating) {
  SimdValue out;
  // Each operand contributes size / width / 2 results. XMM PHADDW puts 4 sums from the destination
  // in words 0-3 and 4 from the source in words 4-7; MMX PHADDD gives one of each.
  const int pairs = size / width / 2;
  for (int half = 0; half < 2; ++half) {
    const SimdValue& from = half == 0 ? d : s;
    for (int i = 0; i < pairs; ++i) {
      const int64_t lo = lane(from, width, 2 * i, true), hi = lane(from, width, 2 * i + 1, true);
      const int64_t r = subtract ? lo - hi : lo + hi;
      // Callers pass saturating only with word width, so saturate16 always matches the lane size
      // it clamps to.
      setLane(out, width, half * pairs + i, saturating ? saturate16(r) : r);
    }
  }
  return out;
}

SimdValue sign(const SimdValue& d, const SimdValue& s, int size, int width) {
  SimdValue out;
  for (int i = 0; i < size / width; ++i) {
    // A negative control lane negates x, so the most negative value wraps back to itself. A zero
    // control lane clears x, and a positive one keeps it.
    const int64_t control = lane(s, width, i, true), x = lane(d, width, i, true);
    setLane(out, width, i, control < 0 ? -x : control == 0 ? 0 : x);
  }
  return out;
}

// Puts the 64-bit MMX result in bytes 0-7; bytes 8-15 stay zero, like the unused half of the
// expected value.
SimdValue toValue(uint64_t v) {
  SimdValue out;
  std::memcpy(out.bytes.data(), &v, 8);
  return out;
}

}  // namespace

Ssse3Operands ssse3Operands(Ssse3Op op, SimdForm form, uint32_t v1, uint32_t v2) {
  // Only MMX layouts depend on op; XMM returns here, so the XMM PABS and PALIGNR forms get the
  // same four-fold layout as the rest.
  if (form == SimdForm::Xmm) return {repeated(v1, 4), repeated(v2, 4)};
  switch (op) {
    case Ssse3Op::Pabsb:
    case Ssse3Op::Pabsd:
    case Ssse3Op::Pabsw: return {repeated(v1, 1), SimdValue{}};
    case Ssse3Op::Palignr: return {repeated(v1, 1), repeated(v2, 1)};
    default: return {repeated(v1, 2), repeated(v2, 2)};
  }
}

SimdValue runSsse3Kernel(Ssse3Op op, SimdForm form, uint32_t v1, uint32_t v2) {
  const Ssse3Operands in = ssse3Operands(op, form, v1, v2);
  // Indexing by the enum's integer value relies on kKernels listing the instructions in Ssse3Op's
  // order.
  const KernelPair& kernel = kKernels[static_cast<int>(op)];
  if (form == SimdForm::Mmx) {
    uint64_t a, b;
    // Only the first 8 bytes of each operand reach the MMX kernel.
    std::memcpy(&a, in.destination.bytes.data(), 8);
    std::memcpy(&b, in.source.bytes.data(), 8);
    return toValue(kernel.mmx(a, b));
  }
  Xmm a, b;
  std::memcpy(a.bytes, in.destination.bytes.data(), 16);
  std::memcpy(b.bytes, in.source.bytes.data(), 16);
  const Xmm r = kernel.xmm(a, b);
  SimdValue out;
  std::memcpy(out.bytes.data(), r.bytes, 16);
  return out;
}

SimdValue expectedSsse3(Ssse3Op op, SimdForm form, uint32_t v1, uint32_t v2) {
  const Ssse3Operands in = ssse3Operands(op, form, v1, v2);
  const SimdValue& d = in.destination;
  const SimdValue& s = in.source;
  const int size = sizeOf(form);
  SimdValue out;
  switch (op) {
    case Ssse3Op::Pabsb: return absolute(d, size, 1);
    case Ssse3Op::Pabsw: return absolute(d, size, 2);
    case Ssse3Op::Pabsd: return absolute(d, size, 4);
    case Ssse3Op::Palignr: {
      // destination:source shifted right by the byte count; the low half is kept.
      const int shift = form == SimdForm::Mmx ? 1 : 5;
      for (int i = 0; i < size; ++i) {
        const int k = i + shift;
        // Example, MMX with shift 1: output bytes 0-6 take source bytes 1-7, and byte 7 takes
        // destination byte 0.
        out.bytes[i] = k < size ? s.bytes[k] : (k < 2 * size ? d.bytes[k - size] : 0);
      }
      return out;
    }
    case Ssse3Op::Phaddd: return horizontal(d, s, size, 4, false, false);
    case Ssse3Op::Phaddw: return horizontal(d, s, size, 2, false, false);
    case Ssse3Op::Phaddsw: return horizontal(d, s, size, 2, false, true);
    case Ssse3Op::Phsubd: return horizontal(d, s, size, 4, true, false);
    case Ssse3Op::Phsubw: return horizontal(d, s, size, 2, true, false);
    case Ssse3Op::Phsubsw: return horizontal(d, s, size, 2, true, true);
    case Ssse3Op::Pmaddubsw:
      // Unsigned bytes of the destination times signed bytes of the source, pairs added,
      // saturated to a signed word.
      for (int i = 0; i < size / 2; ++i) {
        // Example: destination bytes 255, 255 and source bytes 127, 127 give 64770, which
        // saturates to 32767; a source byte 0x80 counts as -128.
        const int64_t sum = lane(d, 1, 2 * i, false) * lane(s, 1, 2 * i, true) +
                            lane(d, 1, 2 * i + 1, false) * lane(s, 1, 2 * i + 1, true);
        setLane(out, 2, i, saturate16(sum));
      }
      return out;
    case Ssse3Op::Pmulhrsw:
      // The signed product scaled by 2^-15 and rounded: bits 16..1 of (product >> 14) + 1.
      for (int i = 0; i < size / 2; ++i) {
        // Example: 0x4000 × 0x4000 = 2^28; >> 14 gives 16384, + 1 gives 16385, and >> 1 gives 8192
        // (0x2000).
        const int64_t product = lane(d, 2, i, true) * lane(s, 2, i, true);
        // setLane keeps 16 bits, so -32768 × -32768 = 2^30 yields 32768 and is stored as 0x8000.
        setLane(out, 2, i, ((product >> 14) + 1) >> 1);
      }
      return out;
    case Ssse3Op::Pshufb:
      for (int i = 0; i < size; ++i) {
        const uint8_t control = s.bytes[i];
        // Bit 7 of the control byte zeroes the output byte. Otherwise its low 3 bits (MMX) or 4
        // bits (XMM) pick a destination byte, because size - 1 is 7 or 15. Example, XMM: control
        // 0x13 picks byte 3, and 0x80 gives 0.
        out.bytes[i] = (control & 0x80) ? 0 : d.bytes[control & (size - 1)];
      }
      return out;
    case Ssse3Op::Psignb: return sign(d, s, size, 1);
    case Ssse3Op::Psignw: return sign(d, s, size, 2);
    case Ssse3Op::Psignd: return sign(d, s, size, 4);
  }
  return out;
}

bool ssse3KernelAgrees(Ssse3Op op, SimdForm form, uint32_t v1, uint32_t v2, const SimdValue& expected) {
  // Compares all 16 bytes, including the zero upper half of MMX results.
  return runSsse3Kernel(op, form, v1, v2) == expected;
}

}  // namespace hvx::cpu
