#pragma once
// The test request (type 10): one record per queued test, each the kind, the length of its
// fields and the fields; the batch request (type 8) that wraps a built test request with the
// batch's passes and log options; and the tested computer's test reports (type 11).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "remote_codec/cmsg.h"

namespace hvx::remote_codec {

// The protocol's own numbering of test records.
enum RemoteTestRecordKind : int32_t {
  kRecordCpu = 0,
  kRecordMemory = 1,
  kRecordHdd = 2,
  kRecordCd = 3,
  kRecordFdd = 4,
  kRecordVideoFile = 5,
  kRecordVideoMemory = 6,
  kRecordMonitor = 7,
  kRecordSound = 8,
  kRecordKeyboard = 9,
  kRecordMouse = 10,
  kRecordSerial = 11,
  kRecordNetcards = 12,
  kRecordUsb = 13,
};

class CTestRequestMsg {
 public:
  // Null before the first Build.
  CMsg* Msg() { return msg_ ? &*msg_ : nullptr; }
  void Build();

  // CoresMask holds the elements 0 … N for N cores; elements 0 … N-1 are sent and lCores is
  // carried only by N.
  void AddCPUTest(int32_t ID, int32_t TestCode, int32_t TestsNo, int32_t lCores, const std::vector<uint8_t>& CoresMask);
  void AddMemoryTest(int32_t ID, int32_t TestCode, int32_t TestsNo);
  void AddHDDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                  int32_t FileInitSize, int32_t TrackPercent);
  void AddCDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                 int32_t FileInitSize, int32_t TrackPercent);
  void AddFDDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                  int32_t FileInitSize, int32_t TrackPercent);
  void AddVideoFileTest(int32_t TestCode);
  void AddVideoMemoryTest(int32_t ID, int32_t TestCode, int32_t lngTestsNo, const std::vector<int32_t>& lngValues,
                          int32_t lngSleep);
  void AddMonitorTest(int32_t ID, int32_t TestCode, int32_t lngSleep);
  void AddSoundTest(int32_t lngTestCode, int32_t lngTestsNo);
  void AddKeyboardTest();
  void AddMouseTest(int32_t lngTestCode);
  void AddSerialTest(int32_t lngTestCode, int32_t lngComPort);
  void AddUSBTest(int32_t lngTestCode);
  void AddNETCARDSTest(int32_t lngTestCode, int32_t lngTestsNo, int32_t lngNetCardID, const std::string& strReadIn,
                       const std::string& strReadOut, const std::string& strWriteIn, const std::string& strWriteOut);

  int32_t count() const { return count_; }
  // Elements of the record array (one while none was added, then steps of ten).
  std::size_t recordCapacity() const { return records_.size(); }

 private:
  void EnsureRecordCapacity();
  CMsg& BeginRecord(int32_t kind);
  void EndRecord();
  void addDrive(int32_t kind, const int32_t (&fields)[7]);
  void addLongs(int32_t kind, std::initializer_list<int32_t> fields);

  std::optional<CMsg> msg_;
  int32_t count_ = 0;
  int32_t lengthSlot_ = 0;
  std::vector<CMsg> records_ = std::vector<CMsg>(1);
};

class CBatchTestRequestMsg {
 public:
  CMsg* Msg() { return msg_ ? &*msg_ : nullptr; }
  void Passes(int32_t lPasses) { passes_ = lPasses; }
  void SaveToFile(int32_t bSaveToFile) { saveToFile_ = bSaveToFile; }
  void FileName(const std::string& strFileName) { fileName_ = strFileName; }
  void Rewrite(int32_t bRewrite) { rewrite_ = bRewrite; }
  // A request whose Build has run; its body is copied now.
  void TestRequestMsg(CTestRequestMsg& objTestRequestMsg);
  void Build();

 private:
  std::optional<CMsg> msg_;
  int32_t passes_ = 0, saveToFile_ = 0, rewrite_ = 0;
  std::string fileName_;
  std::vector<uint8_t> nested_;
};

// The tested computer's batch log missed a line of the run. It is told as a status (sub-type 1)
// of no test whose error text (percent -1) is the sentence for the test window, and whose body
// goes on with kMissedLinesNotice, the log's path there, the reason ("" when it only tells that
// lines of the run reached the log after all) and whether lines of the run reached it (-1 or 0).
// A controller that reads only a status's fields shows the sentence as an error line of the run.
struct BatchLogMissedLines {
  std::string path;
  std::string reason;
  bool gotLines = false;
};
inline constexpr int32_t kMissedLinesNotice = 0x4C4D4248;
// The body of that status.
std::vector<uint8_t> MissedLinesStatus(const BatchLogMissedLines& missed, const std::string& line);
// The log as the controller's windows name it: "tested computer's batch log <path>".
std::string testedBatchLogName(const std::string& path);

class CTestResponseMsg {
 public:
  int32_t MsgSubType() const { return subType_; }
  const std::string& StrParam1() const { return str1_; }
  const std::string& StrParam2() const { return str2_; }
  const std::string& StrParam3() const { return str3_; }
  int32_t LongParam() const { return long_; }
  // What a status says beyond its fields: the tested computer's batch log missed a line.
  const std::optional<BatchLogMissedLines>& MissedLines() const { return missed_; }
  void Parse(const std::vector<uint8_t>& byPayload);

 private:
  int32_t subType_ = 0, long_ = 0;
  std::string str1_, str2_, str3_;
  std::optional<BatchLogMissedLines> missed_;
};

}  // namespace hvx::remote_codec
