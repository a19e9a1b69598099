/*
 * C-linkage entry points of the probe library, for tests in other modules.
 */
#pragma once
#include <cstdint>

extern "C" {
int32_t HvxProbe_ClockYear();
float HvxProbe_Rnd();
int32_t HvxProbe_Which();
void* HvxProbe_Slot(const char* name);
}
