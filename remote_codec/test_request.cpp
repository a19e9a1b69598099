/*
 * Each Add…Test call appends one record to records_, a packed CMsg of its own holding its kind, a
 * length slot and the test's fields. Build writes the record count and then every record's bytes
 * one after another into msg_. CBatchTestRequestMsg appends a copy of a built test request's body
 * after the batch settings, and CTestResponseMsg reads the status answers whose missed-lines form
 * MissedLinesStatus writes. BeginRecord and EndRecord must pair before the next record, as both
 * use count_ and lengthSlot_.
 */
#include "remote_codec/test_request.h"

#include <cstring>

namespace hvx::remote_codec {

void CTestRequestMsg::EnsureRecordCapacity() {
  // A one-slot vector counts as empty, as a one-byte CMsg does; slots are added ten at a time, so
  // with 10 slots the eleventh record resizes to 20.
  const std::size_t capacity = records_.size() == 1 ? 0 : records_.size();
  if (static_cast<std::size_t>(count_) + 1 > capacity) records_.resize(capacity + 10);
}

CMsg& CTestRequestMsg::BeginRecord(int32_t kind) {
  EnsureRecordCapacity();
  CMsg& record = records_[static_cast<std::size_t>(count_)] = CMsg();
  record.SerializeLong(kind);
  lengthSlot_ = record.Offset();
  record.SerializeLong(0);
  return record;
}

void CTestRequestMsg::EndRecord() {
  CMsg& record = records_[static_cast<std::size_t>(count_)];
  // The length counts only the fields after the slot: a memory test's three int32s end at offset
  // 20, giving 20 - 4 - 4 = 12.
  record.SetLong(lengthSlot_, record.Offset() - lengthSlot_ - 4);
  record.PackMsg();
  // count_ advances only here, so a record begun but not ended is overwritten by the next
  // BeginRecord.
  ++count_;
}

void CTestRequestMsg::addLongs(int32_t kind, std::initializer_list<int32_t> fields) {
  CMsg& record = BeginRecord(kind);
  for (int32_t field : fields) record.SerializeLong(field);
  EndRecord();
}

void CTestRequestMsg::Build() {
  msg_.emplace();
  msg_->SerializeLong(count_);
  if (count_ > 0) {
    // Drops the spare slots the growth by ten added, so only written records are appended; a
    // request with no tests is just the four-byte count 0.
    records_.resize(static_cast<std::size_t>(count_));
    for (const CMsg& record : records_) msg_->SerializeBuffer(record.Payload());
  }
  msg_->PackMsg();
}

void CTestRequestMsg::AddCPUTest(int32_t ID, int32_t TestCode, int32_t TestsNo, int32_t /*lCores*/,
                                 const std::vector<uint8_t>& CoresMask) {
  // lCores is not written; the mask goes as its upper bound followed by the elements below it.
  CMsg& record = BeginRecord(kRecordCpu);
  record.SerializeLong(ID);
  record.SerializeLong(TestCode);
  record.SerializeLong(TestsNo);
  record.SerializeByteArray(CoresMask);
  EndRecord();
}

void CTestRequestMsg::AddMemoryTest(int32_t ID, int32_t TestCode, int32_t TestsNo) {
  addLongs(kRecordMemory, {ID, TestCode, TestsNo});
}

void CTestRequestMsg::AddHDDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                                 int32_t FileInitSize, int32_t TrackPercent) {
  addLongs(kRecordHdd, {ID, TestCode, DriveNo, RndTests, FileMaxStep, FileInitSize, TrackPercent});
}

void CTestRequestMsg::AddCDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                                int32_t FileInitSize, int32_t TrackPercent) {
  addLongs(kRecordCd, {ID, TestCode, DriveNo, RndTests, FileMaxStep, FileInitSize, TrackPercent});
}

void CTestRequestMsg::AddFDDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                                 int32_t FileInitSize, int32_t TrackPercent) {
  addLongs(kRecordFdd, {ID, TestCode, DriveNo, RndTests, FileMaxStep, FileInitSize, TrackPercent});
}

void CTestRequestMsg::AddVideoFileTest(int32_t TestCode) { addLongs(kRecordVideoFile, {TestCode}); }

void CTestRequestMsg::AddVideoMemoryTest(int32_t ID, int32_t TestCode, int32_t lngTestsNo,
                                         const std::vector<int32_t>& lngValues, int32_t lngSleep) {
  CMsg& record = BeginRecord(kRecordVideoMemory);
  record.SerializeLong(ID);
  record.SerializeLong(TestCode);
  record.SerializeLong(lngTestsNo);
  // The field is the byte count, four per value: {1, 2} writes 8, then 01 00 00 00 02 00 00 00; no
  // values writes 0 and no bytes.
  const auto bytes = static_cast<int32_t>(lngValues.size() * 4);
  record.SerializeLong(bytes);
  if (bytes > 0) {
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(bytes));
    for (int32_t v : lngValues)
      for (int i = 0; i < 4; ++i) raw.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    if (raw.size() == 1) raw.push_back(0);   // never: four bytes per value
    record.SerializeBuffer(raw);
  }
  record.SerializeLong(lngSleep);
  EndRecord();
}

void CTestRequestMsg::AddMonitorTest(int32_t ID, int32_t TestCode, int32_t lngSleep) {
  addLongs(kRecordMonitor, {ID, TestCode, lngSleep});
}

void CTestRequestMsg::AddSoundTest(int32_t lngTestCode, int32_t lngTestsNo) {
  addLongs(kRecordSound, {lngTestCode, lngTestsNo});
}

void CTestRequestMsg::AddKeyboardTest() { addLongs(kRecordKeyboard, {}); }

void CTestRequestMsg::AddMouseTest(int32_t lngTestCode) { addLongs(kRecordMouse, {lngTestCode}); }

void CTestRequestMsg::AddSerialTest(int32_t lngTestCode, int32_t lngComPort) {
  addLongs(kRecordSerial, {lngTestCode, lngComPort});
}

void CTestRequestMsg::AddUSBTest(int32_t lngTestCode) { addLongs(kRecordUsb, {lngTestCode}); }

void CTestRequestMsg::AddNETCARDSTest(int32_t lngTestCode, int32_t lngTestsNo, int32_t lngNetCardID,
                                      const std::string& strReadIn, const std::string& strReadOut,
                                      const std::string& strWriteIn, const std::string& strWriteOut) {
  CMsg& record = BeginRecord(kRecordNetcards);
  record.SerializeLong(lngTestCode);
  record.SerializeLong(lngTestsNo);
  record.SerializeLong(lngNetCardID);
  // The four strings go in argument order, each as a byte count and its bytes.
  for (const std::string* s : {&strReadIn, &strReadOut, &strWriteIn, &strWriteOut}) record.SerializeString(*s);
  EndRecord();
}

void CBatchTestRequestMsg::TestRequestMsg(CTestRequestMsg& objTestRequestMsg) {
  // The body is copied now, so tests added later are left out until it is built and passed again;
  // with no built body nested_ is empty and Build appends nothing.
  CMsg* built = objTestRequestMsg.Msg();
  nested_ = built ? built->Payload() : std::vector<uint8_t>{};
}

void CBatchTestRequestMsg::Build() {
  msg_.emplace();
  msg_->SerializeLong(passes_);
  msg_->SerializeLong(saveToFile_);
  msg_->SerializeString(fileName_);
  msg_->SerializeLong(rewrite_);
  // The nested body goes in raw, without a length of its own, after the four batch settings.
  msg_->SerializeBuffer(nested_);
  msg_->PackMsg();
}

std::vector<uint8_t> MissedLinesStatus(const BatchLogMissedLines& missed, const std::string& line) {
  CMsg m;
  // The fields mirror CTestResponseMsg::Parse case 1: sub-type 1, two empty strings, the line and
  // -1, then the notice marker and the notice; a change must be made in both.
  m.SerializeLong(1);
  m.SerializeString("");
  m.SerializeString("");
  m.SerializeString(line);
  m.SerializeLong(-1);
  m.SerializeLong(kMissedLinesNotice);
  m.SerializeString(missed.path);
  m.SerializeString(missed.reason);
  m.SerializeLong(missed.gotLines ? -1 : 0);
  m.PackMsg();
  return m.Payload();
}

std::string testedBatchLogName(const std::string& path) { return "tested computer's batch log " + path; }

void CTestResponseMsg::Parse(const std::vector<uint8_t>& byPayload) {
  CMsg m;
  m.SetPayload(byPayload);
  subType_ = m.DeserializeLong();
  switch (subType_) {
    case 1:
      str1_ = m.DeserializeString();
      str2_ = m.DeserializeString();
      str3_ = m.DeserializeString();
      long_ = m.DeserializeLong();
      // missed_ is set only when the marker follows; otherwise it keeps whatever it held.
      if (m.DeserializeLong() == kMissedLinesNotice) {
        BatchLogMissedLines& missed = missed_.emplace();
        missed.path = m.DeserializeString();
        missed.reason = m.DeserializeString();
        missed.gotLines = m.DeserializeLong() != 0;
      }
      break;
    case 2:
      str1_ = m.DeserializeString();
      long_ = m.DeserializeLong();
      break;
    case 3:
      long_ = m.DeserializeLong();
      break;
    default:
      break;
  }
}

}  // namespace hvx::remote_codec
