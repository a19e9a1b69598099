/*
 * Wraps a CTestRequestMsg so the starters and the batch window can fill it through the
 * IRemoteTestRequest builder calls, each of which passes straight to the message. The filled
 * message then goes one of two ways. BuildAndSend builds it and sends it on the held CRemote, or
 * message() hands it to the batch window, which wraps it in a batch request. The controller is
 * held by reference, so it must outlive the request.
 */
#pragma once
// The test request the starters and the batch window fill: the engine's builders, each adding
// one record to a CTestRequestMsg bound for the tested computer.
#include <cstdint>
#include <string>
#include <vector>

#include "desk/remote/cremote.h"
#include "remote_codec/messages.h"
#include "remote_codec/test_request.h"
#include "desk/testrun/launch/remote_starter_link.h"

namespace hvx::desk::remote {

// Records build up in r_ in call order, and nothing here removes them, so each run fills a fresh
// instance.
class RemoteTestRequest final : public IRemoteTestRequest {
 public:
  // Only the reference is stored; nothing is sent until BuildAndSend.
  explicit RemoteTestRequest(CRemote& remote) : remote_(remote) {}

  void AddCPUTest(int32_t ID, int32_t TestCode, int32_t TestsNo, int32_t lCores,
                  const std::vector<uint8_t>& CoresMask) override {
    // The core mask is passed on as given; batch runs build it with BatchCoreMask.
    r_.AddCPUTest(ID, TestCode, TestsNo, lCores, CoresMask);
  }
  void AddMemoryTest(int32_t ID, int32_t TestCode, int32_t Percent) override { r_.AddMemoryTest(ID, TestCode, Percent); }
  void AddHDDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                  int32_t FileInitSize, int32_t TrackPercent) override {
    r_.AddHDDTest(ID, TestCode, DriveNo, RndTests, FileMaxStep, FileInitSize, TrackPercent);
  }
  void AddCDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                 int32_t FileInitSize, int32_t TrackPercent) override {
    r_.AddCDTest(ID, TestCode, DriveNo, RndTests, FileMaxStep, FileInitSize, TrackPercent);
  }
  void AddFDDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                  int32_t FileInitSize, int32_t TrackPercent) override {
    r_.AddFDDTest(ID, TestCode, DriveNo, RndTests, FileMaxStep, FileInitSize, TrackPercent);
  }
  // The video-file, network, sound, keyboard, mouse, serial and USB records take no ID argument,
  // unlike the other records.
  void AddVideoFileTest(int32_t lTestCode) override { r_.AddVideoFileTest(lTestCode); }
  void AddVideoMemoryTest(int32_t ID, int32_t TestCode, int32_t lngTestsNo, const std::vector<int32_t>& lngValues,
                          int32_t lngSleep) override {
    r_.AddVideoMemoryTest(ID, TestCode, lngTestsNo, lngValues, lngSleep);
  }
  void AddMonitorTest(int32_t ID, int32_t TestCode, int32_t lngSleep) override { r_.AddMonitorTest(ID, TestCode, lngSleep); }
  void AddNETCARDSTest(int32_t lngTestCode, int32_t lngTestsNo, int32_t lngNetCardID, const std::string& strReadIn,
                       const std::string& strReadOut, const std::string& strWriteIn,
                       const std::string& strWriteOut) override {
    r_.AddNETCARDSTest(lngTestCode, lngTestsNo, lngNetCardID, strReadIn, strReadOut, strWriteIn, strWriteOut);
  }
  void AddSoundTest(int32_t lngTestCode, int32_t lngTestsNo) override { r_.AddSoundTest(lngTestCode, lngTestsNo); }
  void AddKeyboardTest() override { r_.AddKeyboardTest(); }
  void AddMouseTest(int32_t lngTestCode) override { r_.AddMouseTest(lngTestCode); }
  void AddSerialTest(int32_t lngTestCode, int32_t lngComPort) override { r_.AddSerialTest(lngTestCode, lngComPort); }
  void AddUSBTest(int32_t lngTestCode) override { r_.AddUSBTest(lngTestCode); }

  // The message being filled; the batch window wraps it in its batch request.
  remote_codec::CTestRequestMsg& message() { return r_; }

  bool BuildAndSend() override {
    // Builds the message from the records added so far and sends it as a test request. The result
    // is only whether the send succeeded, because the answer is awaited separately through
    // waitForTestRequestAnswer.
    r_.Build();
    return remote_.SendMsg(remote_codec::kMsgTestRequest, *r_.Msg());
  }

 private:
  // Borrowed controller; it must outlive this request.
  CRemote& remote_;
  // The owned message that every Add call fills.
  remote_codec::CTestRequestMsg r_;
};

}  // namespace hvx::desk::remote
