#pragma once
#include <cstdint>
#include <string>

#include "hwdesc/cpuid_source.h"

namespace hvx::hwdesc {

// What CPUID says about the processor, read once per description.
struct ProcessorIdentity {
  bool hasCpuid = false;
  uint32_t maxStandardLeaf = 0;
  uint32_t maxExtendedLeaf = 0;
  std::string vendor;                 // "GenuineIntel", "AuthenticAMD"; empty when leaf 0 gives 0
  CpuidRegisters leaf1;               // version and features
  CpuidRegisters leaf2;               // cache descriptors, zeros when not available
  uint32_t extendedFeaturesEdx = 0;   // leaf 0x80000001 EDX
  std::string brand;                  // leaves 0x80000002..4, trimmed; empty when absent
  std::string legacyName;             // for "GenuineIntel" without a brand text
  // Display family and model: the extended fields added as the processor manuals define,
  // the same numbers /proc/cpuinfo shows.
  uint32_t family = 0;
  uint32_t model = 0;
  uint32_t stepping = 0;

  bool isIntel() const { return vendor == "GenuineIntel"; }
  bool isAmd() const { return vendor == "AuthenticAMD"; }
  // The name TYPE shows: the brand text, else the legacy Intel name (may be empty).
  const std::string& name() const { return brand.empty() ? legacyName : brand; }
  uint32_t featuresEdx() const { return leaf1.edx; }
  uint32_t featuresEcx() const { return leaf1.ecx; }
};

ProcessorIdentity identifyProcessor(const CpuidSource& cpuid);

// Display family and model from the EAX of leaf 1.
uint32_t displayFamily(uint32_t eax);
uint32_t displayModel(uint32_t eax);

// The name of an Intel processor that predates the brand text, from its family, model, brand
// index (leaf 1 EBX bits 7..0) and the leaf 2 cache descriptors; "" for families it does
// not know.
std::string legacyIntelName(uint32_t family, uint32_t model, uint32_t brandIndex, const CpuidRegisters& leaf2);

}  // namespace hvx::hwdesc
