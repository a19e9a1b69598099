/*
 * Gives every ITestBuilder method an empty override, so a test subclass overrides only the calls
 * it checks while all other calls are accepted and dropped.
 */
#pragma once
// A test builder that takes every test and keeps none: tests derive from it and record only the
// calls they look at.
#include <cstdint>
#include <string>
#include <vector>

#include "remote_codec/test_builder.h"

namespace hvx::desk::remote::testing {

// Each of the fourteen overrides ignores its arguments. A derived class that records a call must
// override that method itself. Each signature here must match the interface exactly, because with
// override a mismatch fails the build.
class IgnoringTestBuilder : public remote_codec::ITestBuilder {
 public:
  void AddCPUTest(int32_t, int32_t, int32_t, int32_t, const std::vector<uint8_t>&) override {}
  void AddMemoryTest(int32_t, int32_t, int32_t) override {}
  void AddHDDTest(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void AddCDTest(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void AddFDDTest(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void AddVideoFileTest(int32_t) override {}
  void AddVideoMemoryTest(int32_t, int32_t, int32_t, const std::vector<int32_t>&, int32_t) override {}
  void AddMonitorTest(int32_t, int32_t, int32_t) override {}
  void AddNETCARDSTest(int32_t, int32_t, int32_t, const std::string&, const std::string&, const std::string&,
                       const std::string&) override {}
  void AddSoundTest(int32_t, int32_t) override {}
  void AddKeyboardTest() override {}
  void AddMouseTest(int32_t) override {}
  void AddSerialTest(int32_t, int32_t) override {}
  void AddUSBTest(int32_t) override {}
};

}  // namespace hvx::desk::remote::testing
