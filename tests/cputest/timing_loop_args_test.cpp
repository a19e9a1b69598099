// The timing loops' count: a negative one is refused at once, never read as an unsigned count.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>

#include "cputest/halvex_cpu.h"
#include "runtime/last_error.h"
#include "tests/cputest/error_expectations.h"

namespace hvx::cpu {
namespace {

TEST(CpuTimingLoops, ANegativeCountIsRefusedAtOnce) {
  const struct {
    const char* name;
    int32_t (*call)(int32_t count);
  } loops[] = {
      {"HVXBM_CPU", [](int32_t count) { return HVXBM_CPU(count, 0x1234, 0x0503); }},
      {"HVXBM_FPU", [](int32_t count) { return HVXBM_FPU(count, 1.5f, 3.0f); }},
  };
  for (const auto& loop : loops) {
    for (const int32_t count : {-1, -1000, INT32_MIN}) {
      SCOPED_TRACE(std::string(loop.name) + "(" + std::to_string(count) + ")");
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(loop.call(count), 0);
      // Read as unsigned, -1 is 4294967295 rounds: about a minute.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
      const testing::ErrorState error = testing::lastError();
      EXPECT_EQ(error.code, kHvxWrongParameter);
      EXPECT_EQ(error.description, "Wrong parameter");
      EXPECT_EQ(error.function, loop.name);
    }
    // A count of zero or more still runs and answers 1.
    EXPECT_EQ(loop.call(0), 1) << loop.name;
    EXPECT_EQ(loop.call(1000), 1) << loop.name;
  }
}

}  // namespace
}  // namespace hvx::cpu
