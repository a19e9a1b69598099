#pragma once
// What the processor under test offers, read with CPUID. The instruction tests ask here before
// they execute an instruction the processor may lack, so a missing extension is reported
// instead of raising an invalid-opcode fault.

namespace hvx::cpu {

struct CpuFeatures {
  bool mmx = false;       // leaf 1, EDX bit 23
  bool ssse3 = false;     // leaf 1, ECX bit 9
  bool longMode = false;  // extended leaf 0x80000001, EDX bit 29 (when that leaf exists)
};

// CPUID of the running processor.
CpuFeatures detectCpuFeatures();

// The features the library acts on: the detected ones, or the fake set by overrideCpuFeatures.
CpuFeatures cpuFeatures();

// Tests pretend to run on another processor; nullptr returns to the real one. Not while other
// threads call the library.
void overrideCpuFeatures(const CpuFeatures* fake);

}  // namespace hvx::cpu
