/*
 * Reads the processor's identity through a CpuidSource in one pass. Leaf 0 gives the highest
 * standard leaf and the vendor text, leaf 1 gives version and features, and leaf 2 gives the cache
 * descriptors. The extended leaves give the extended features and the brand text. The display
 * family and model are decoded from leaf 1 EAX, and for GenuineIntel a legacy name is picked from
 * family, model, brand index and the leaf 2 descriptors.
 */
#include "hwdesc/processor_identity.h"

#include <cstring>

namespace hvx::hwdesc {
namespace {

// Each register's bytes are laid out lowest first, the order CPUID text uses, so EBX, EDX, ECX of
// leaf 0 spell the vendor; the text stops at the first NUL byte.
std::string registerText(std::initializer_list<uint32_t> registers) {
  std::string text;
  for (uint32_t value : registers) {
    for (int shift = 0; shift < 32; shift += 8) text.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

// Only spaces are stripped; empty or all-space text gives an empty string.
std::string trimmed(std::string text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// The 15 descriptor bytes of leaf 2: the upper three bytes of EAX (its low byte is the
// repeat count) and all bytes of EBX, ECX and EDX. A register with bit 31 set holds none.
bool hasDescriptor(const CpuidRegisters& leaf2, uint8_t wanted) {
  const uint32_t registers[] = {leaf2.eax, leaf2.ebx, leaf2.ecx, leaf2.edx};
  for (int r = 0; r < 4; ++r) {
    if ((registers[r] & 0x80000000u) != 0) continue;
    for (int byte = (r == 0 ? 1 : 0); byte < 4; ++byte) {
      if (((registers[r] >> (byte * 8)) & 0xFF) == wanted) return true;
    }
  }
  return false;
}

}  // namespace

uint32_t displayFamily(uint32_t eax) {
  const uint32_t family = (eax >> 8) & 0xF;
  // The extended family (bits 27..20) is added only when the base family is 0xF: EAX 0x00A20F12
  // gives 15 + 0x0A = 25.
  return family == 0xF ? family + ((eax >> 20) & 0xFF) : family;
}

uint32_t displayModel(uint32_t eax) {
  const uint32_t family = (eax >> 8) & 0xF;
  const uint32_t model = (eax >> 4) & 0xF;
  // From family 6 on, the extended model (bits 19..16) becomes the high nibble: EAX 0x000906EA has
  // model 0xE and extended model 9, giving 0x9E = 158.
  return family >= 6 ? model | (((eax >> 16) & 0xF) << 4) : model;
}

std::string legacyIntelName(uint32_t family, uint32_t model, uint32_t brandIndex, const CpuidRegisters& leaf2) {
  switch (family) {
    case 4:
      switch (model) {
        case 0:
        case 1: return "Intel486(TM) DX processor";
        case 2: return "Intel486(TM) SX processor";
        case 3: return "IntelDX2(TM) processor";
        case 4: return "Intel486(TM) processor";
        case 5: return "IntelSX2(TM) processor";
        case 7: return "Writeback Enhanced IntelDX2(TM) processor";
        case 8: return "IntelDX4(TM) processor";
        default: return "Intel 486 processor";
      }
    case 5: return "Intel Pentium(R) processor";
    case 6:
      switch (model) {
        case 1: return "Intel Pentium(R) Pro processor";
        case 3: return "Intel Pentium(R) II processor, model 3";
        case 6: return "Intel Celeron(TM) processor, model 6";
        case 8: return "Intel Pentium(R) III Coppermine processor";
        case 5:
        case 7: {
          // Descriptor 0x40 is tested before 0x44 and 0x45, so a leaf 2 holding both gives the
          // Celeron name.
          if (hasDescriptor(leaf2, 0x40)) return "Intel Celeron(TM) processor, model 5";
          const bool xeon = hasDescriptor(leaf2, 0x44) || hasDescriptor(leaf2, 0x45);
          if (model == 5) return xeon ? "Intel Pentium(R) II Xeon(TM) processor" : "Intel Pentium(R) II processor, model 5";
          return xeon ? "Intel Pentium(R) III Xeon(TM) processor" : "Intel Pentium(R) III processor";
        }
        default:
          // Other family 6 models are told apart only by the brand index.
          switch (brandIndex) {
            case 1: return "Genuine Intel Celeron(TM) processor";
            case 2: return "Genuine Intel Pentium(R) III processor";
            case 3: return "Genuine Intel Pentium(R) III Xeon(TM) processor";
            case 8: return "Genuine Intel Pentium(R) 4 processor";
            default: return "Unknown Genuine Intel processor";
          }
      }
    default: return {};
  }
}

ProcessorIdentity identifyProcessor(const CpuidSource& cpuid) {
  ProcessorIdentity id;
  id.hasCpuid = cpuid.supported();
  // Without CPUID every other field keeps its default; callers test hasCpuid and maxStandardLeaf
  // first.
  if (!id.hasCpuid) return id;
  const CpuidRegisters leaf0 = cpuid.query(0, 0);
  id.maxStandardLeaf = leaf0.eax;
  if (id.maxStandardLeaf == 0) return id;
  id.vendor = registerText({leaf0.ebx, leaf0.edx, leaf0.ecx});
  id.leaf1 = cpuid.query(1, 0);
  if (id.maxStandardLeaf >= 2) {
    const CpuidRegisters leaf2 = cpuid.query(2, 0);
    // Only a single round of descriptors is read, as the count byte of 1 promises.
    if ((leaf2.eax & 0xFF) == 1) id.leaf2 = leaf2;
  }
  id.family = displayFamily(id.leaf1.eax);
  id.model = displayModel(id.leaf1.eax);
  id.stepping = id.leaf1.eax & 0xF;
  id.maxExtendedLeaf = cpuid.query(0x80000000u, 0).eax;
  // Only an answer in 0x80000001..0x8000FFFF counts; exactly 0x80000000 also resets to 0 and
  // leaves extendedFeaturesEdx unread.
  if (id.maxExtendedLeaf > 0x80000000u && id.maxExtendedLeaf < 0x80010000u) {
    id.extendedFeaturesEdx = cpuid.query(0x80000001u, 0).edx;
  } else {
    id.maxExtendedLeaf = 0;   // processors without extended leaves answer garbage here
  }
  // The legacy name is set for every Intel processor, even one with a brand text, but name()
  // prefers the brand.
  if (id.isIntel()) id.legacyName = legacyIntelName(id.family, id.model, id.leaf1.ebx & 0xFF, id.leaf2);
  // The brand leaves run to 0x80000004, so the highest extended leaf must reach it; their 48 bytes
  // form the text.
  if (id.maxExtendedLeaf > 0x80000003u) {
    const CpuidRegisters a = cpuid.query(0x80000002u, 0);
    const CpuidRegisters b = cpuid.query(0x80000003u, 0);
    const CpuidRegisters c = cpuid.query(0x80000004u, 0);
    id.brand = trimmed(registerText({a.eax, a.ebx, a.ecx, a.edx, b.eax, b.ebx, b.ecx, b.edx, c.eax, c.ebx, c.ecx, c.edx}));
  }
  return id;
}

}  // namespace hvx::hwdesc
