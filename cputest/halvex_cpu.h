#pragma once
// The flat exports of libHalvexCPU.so. Test functions answer 1 when every selected operation
// agreed with the same operation done by ordinary arithmetic, else 0; the last error tells a
// wrong result (code 0) from a refused argument (0x20000002) and a fault (0x20000001).
#include <cstdint>

#include "runtime/export.h"

HVX_EXTERN_C int32_t HVX_CPUTest16BitsRegisters(int32_t value, int32_t registerMask);
HVX_EXTERN_C int32_t HVX_CPUTest32BitsRegisters(int32_t value, int32_t registerMask);
HVX_EXTERN_C int32_t HVX_CPUTest16BitsMathOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations);
HVX_EXTERN_C int32_t HVX_CPUTest32BitsMathOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations);
HVX_EXTERN_C int32_t HVX_CPUTest16BitsLogicalOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations);
HVX_EXTERN_C int32_t HVX_CPUTest32BitsLogicalOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations);
HVX_EXTERN_C int32_t HVX_CPUTestMMXRegisters(int32_t value, int32_t registerMask);
HVX_EXTERN_C int32_t HVX_CPUTestMMXOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations);
HVX_EXTERN_C int32_t HVX_CPUTestSSSE3Ops(int32_t value1, int32_t value2, int32_t operations);
HVX_EXTERN_C int32_t HVX_CPUTestStringOps(const char* string1, const char* string2, int32_t operations);
HVX_EXTERN_C int32_t HVX_CPUTestFPUOps(double value1, double value2, int32_t operations);
HVX_EXTERN_C int32_t HVX_CPUTest64BitsRegisters(int32_t value, int32_t registerMask);

HVX_EXTERN_C int32_t HVX_CPUGetLastErrorCode();
// A malloc'ed copy of the last error's description; the caller frees it with free().
HVX_EXTERN_C char* HVX_CPUGetLastErrorDescription();

// Timing loops: `count` rounds, then 1; a negative count answers 0 with the wrong-parameter
// last error and runs nothing.
HVX_EXTERN_C int32_t HVXBM_CPU(int32_t count, int32_t a, int32_t b);
HVX_EXTERN_C int32_t HVXBM_FPU(int32_t count, float a, float b);

HVX_EXTERN_C int32_t HVX_CPUSuports64BitsRegisters();
HVX_EXTERN_C int32_t HVX_CPUIsWin64();

// Pins the calling thread to core `core` (counted from 1); 0 when refused.
HVX_EXTERN_C int32_t HVX_CPUSetCore(int32_t core);
// Puts back the CPU set saved under the handle HVX_CPUGetCurrentState returned; 0 when refused.
HVX_EXTERN_C int32_t HVX_CPURestoreSystemAffinity(int32_t affinityHandle);
// Saves the CPU set from before the library's pinning and returns its handle (0 on failure).
HVX_EXTERN_C int32_t HVX_CPUGetCurrentState();
