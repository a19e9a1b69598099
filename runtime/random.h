#pragma once
#include <cstdint>

// The process-wide pseudo-random sequence every deliverable draws from.
namespace hvx {

// The next uniform single-precision value in [0, 1).
float rnd();

// Restarts the sequence from a seed: the same seed gives the same values.
void randomize(uint32_t seed);

// Seeds from the system timer, as a program does once at start.
void randomizeFromTimer();

// floor(r * (high - low + 1) + low) with r = rnd(), the product and the sum in double
// precision, so every integer of low..high can come out. high - low + 1 is computed in
// checked 32-bit arithmetic: error 6 when it overflows. Does not seed.
int32_t randomInRange(int32_t low, int32_t high);

}  // namespace hvx
