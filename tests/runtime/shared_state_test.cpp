#include <gtest/gtest.h>

#include "runtime/clock.h"
#include "runtime/native_binding.h"
#include "runtime/process_wide.h"
#include "runtime/random.h"
#include "tests/runtime/fixed_clock.h"
#include "tests/runtime/runtime_probe.h"

// The probe library links its own copy of the run-time library; what this program sets
// must reach that copy, as a test program's settings must reach libHVXTest.so.
namespace hvx {
namespace {

TEST(SharedStateTest, InjectedClockReachesEveryModule) {
  testing::FixedClock fixed({1999, 10, 5, 23, 7, 1});
  setClock(&fixed);
  EXPECT_EQ(HvxProbe_ClockYear(), 1999);
  setClock(nullptr);
  EXPECT_GE(HvxProbe_ClockYear(), 2024);
}

TEST(SharedStateTest, OneRandomSequenceForTheProcess) {
  randomize(99);
  float mine = rnd();
  float theirs = HvxProbe_Rnd();
  randomize(99);
  EXPECT_EQ(HvxProbe_Rnd(), mine);
  EXPECT_EQ(rnd(), theirs);
}

TEST(SharedStateTest, OverridesReachEveryModulesBinding) {
  EXPECT_EQ(HvxProbe_Which(), 1);
  NativeLibrary::overridePath("HvxFakeNative", HVX_FAKE_ALTERNATE_PATH);
  EXPECT_EQ(HvxProbe_Which(), 2);
  NativeLibrary::overridePath("HvxFakeNative", "/nonexistent/libHvxFakeNative.so");
  EXPECT_EQ(HvxProbe_Which(), -53);
  NativeLibrary::clearOverrides();
  EXPECT_EQ(HvxProbe_Which(), 1);
}

TEST(SharedStateTest, NamedSlotsAreOnePerProcess) {
  int seam = 0;
  processSlot("test.seam").store(&seam);
  EXPECT_EQ(HvxProbe_Slot("test.seam"), &seam);
  EXPECT_EQ(HvxProbe_Slot("test.other"), nullptr);
  EXPECT_EQ(&processSlot("test.seam"), &processSlot("test.seam"));
  processSlot("test.seam").store(nullptr);
  EXPECT_EQ(HvxProbe_Slot("test.seam"), nullptr);
}

}  // namespace
}  // namespace hvx
