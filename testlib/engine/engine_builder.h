#pragma once
// The engine as an Add…Test builder: every test goes to HVXTest's engine unchanged. The one
// adapter both programs queue with: HalvexDesk's test pages, Tests menu and batch window on
// this computer, and HalvexRemoteClient's request reader on the tested one. It lives beside
// the engine because it is the engine's side of the builder interface; the interface itself
// stays with the remote records (remote_codec/), which know nothing of the engine.
#include <memory>
#include <utility>

#include "remote_codec/test_builder.h"
#include "testlib/engine/test_main.h"

namespace hvxtest {

class EngineBuilder : public hvx::remote_codec::ITestBuilder {
 public:
  // The builder keeps the engine alive while it exists.
  explicit EngineBuilder(std::shared_ptr<CTestMain> engine) : e_(std::move(engine)) {}

  void AddCPUTest(int32_t ID, int32_t TestCode, int32_t TestsNo, int32_t lCores,
                  const std::vector<uint8_t>& CoresMask) override {
    e_->AddCPUTest(ID, TestCode, TestsNo, lCores, CoresMask);
  }
  void AddMemoryTest(int32_t ID, int32_t TestCode, int32_t Percent) override { e_->AddMemoryTest(ID, TestCode, Percent); }
  void AddHDDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                  int32_t FileInitSize, int32_t TrackPercent) override {
    e_->AddHDDTest(ID, TestCode, DriveNo, RndTests, FileMaxStep, FileInitSize, TrackPercent);
  }
  void AddCDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                 int32_t FileInitSize, int32_t TrackPercent) override {
    e_->AddCDTest(ID, TestCode, DriveNo, RndTests, FileMaxStep, FileInitSize, TrackPercent);
  }
  void AddFDDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                  int32_t FileInitSize, int32_t TrackPercent) override {
    e_->AddFDDTest(ID, TestCode, DriveNo, RndTests, FileMaxStep, FileInitSize, TrackPercent);
  }
  void AddVideoFileTest(int32_t lTestCode) override { e_->AddVideoFileTest(lTestCode); }
  void AddVideoMemoryTest(int32_t ID, int32_t TestCode, int32_t lngTestsNo, const std::vector<int32_t>& lngValues,
                          int32_t lngSleep) override {
    e_->AddVideoMemoryTest(ID, TestCode, lngTestsNo, lngValues, lngSleep);
  }
  void AddMonitorTest(int32_t ID, int32_t TestCode, int32_t lngSleep) override {
    e_->AddMonitorTest(ID, TestCode, lngSleep);
  }
  void AddNETCARDSTest(int32_t lngTestCode, int32_t lngTestsNo, int32_t lngNetCardID, const std::string& strReadIn,
                       const std::string& strReadOut, const std::string& strWriteIn,
                       const std::string& strWriteOut) override {
    e_->AddNETCARDSTest(lngTestCode, lngTestsNo, lngNetCardID, strReadIn, strReadOut, strWriteIn, strWriteOut);
  }
  void AddSoundTest(int32_t lngTestCode, int32_t lngTestsNo) override { e_->AddSoundTest(lngTestCode, lngTestsNo); }
  void AddKeyboardTest() override { e_->AddKeyboardTest(); }
  void AddMouseTest(int32_t lngTestCode) override { e_->AddMouseTest(lngTestCode); }
  void AddSerialTest(int32_t lngTestCode, int32_t lngComPort) override { e_->AddSerialTest(lngTestCode, lngComPort); }
  void AddUSBTest(int32_t lngTestCode) override { e_->AddUSBTest(lngTestCode); }

 private:
  std::shared_ptr<CTestMain> e_;
};

}  // namespace hvxtest
