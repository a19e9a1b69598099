#include "runtime/random.h"
#include "testlib/testers/basTests/bas_tests.h"

namespace hvxtest::basTests {

int32_t RandomInRange(int32_t low, int32_t high) { return hvx::randomInRange(low, high); }

// -128 and -32768 never come out: the ranges are symmetric around 0.
int32_t RandomSignedByte() { return RandomInRange(-127, 127); }
int32_t RandomSignedWord() { return RandomInRange(-32767, 32767); }

}  // namespace hvxtest::basTests
