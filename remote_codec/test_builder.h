#pragma once
// The Add…Test builders tests are queued with, in the arguments and order of HVXTest's engine.
// The controller's test pages queue on the run's engine or, while the remote link is up, on the
// test request for the tested computer; the tested computer's request reader queues each record
// it reads on its engine. A builder may throw to refuse its test.
#include <cstdint>
#include <string>
#include <vector>

namespace hvx::remote_codec {

class ITestBuilder {
 public:
  virtual ~ITestBuilder() = default;
  virtual void AddCPUTest(int32_t ID, int32_t TestCode, int32_t TestsNo, int32_t lCores,
                          const std::vector<uint8_t>& CoresMask) = 0;
  virtual void AddMemoryTest(int32_t ID, int32_t TestCode, int32_t Percent) = 0;
  virtual void AddHDDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                          int32_t FileInitSize, int32_t TrackPercent) = 0;
  virtual void AddCDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                         int32_t FileInitSize, int32_t TrackPercent) = 0;
  virtual void AddFDDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                          int32_t FileInitSize, int32_t TrackPercent) = 0;
  virtual void AddVideoFileTest(int32_t lTestCode) = 0;
  virtual void AddVideoMemoryTest(int32_t ID, int32_t TestCode, int32_t lngTestsNo,
                                  const std::vector<int32_t>& lngValues, int32_t lngSleep) = 0;
  virtual void AddMonitorTest(int32_t ID, int32_t TestCode, int32_t lngSleep) = 0;
  virtual void AddNETCARDSTest(int32_t lngTestCode, int32_t lngTestsNo, int32_t lngNetCardID,
                               const std::string& strReadIn, const std::string& strReadOut,
                               const std::string& strWriteIn, const std::string& strWriteOut) = 0;
  virtual void AddSoundTest(int32_t lngTestCode, int32_t lngTestsNo) = 0;
  virtual void AddKeyboardTest() = 0;
  virtual void AddMouseTest(int32_t lngTestCode) = 0;
  virtual void AddSerialTest(int32_t lngTestCode, int32_t lngComPort) = 0;
  virtual void AddUSBTest(int32_t lngTestCode) = 0;
};

}  // namespace hvx::remote_codec
