/*
 * Reads the controller's test and batch requests from a CMsg cursor and queues each test on an
 * ITestBuilder. QueueBatchRequest reads the batch options and then hands the same cursor to
 * QueueTestRecords. That function reads a record count, then each record's kind and length, and
 * passes the record to queueOne through a RecordFields that keeps every read inside that length.
 * Whatever a record leaves unread is skipped, so extra fields or an unknown kind still leave the
 * cursor on the next record. A malformed record stops the reading, while a test the builder
 * refuses by throwing is only skipped.
 */
#include "remote_client/request_reader.h"

#include "remote_codec/test_request.h"
#include "runtime/ansi_text.h"

namespace hvx::remoteclient {
namespace {

using remote_codec::CMsg;
namespace k = remote_codec;

// One record's fields, read within its own length.
class RecordFields {
 public:
  // left_ counts the record's bytes not yet taken, and every take subtracts from it, so no field
  // is read past the record's end.
  RecordFields(CMsg& body, int32_t length) : body_(body), left_(length) {}
  bool take(int32_t& value) {
    if (left_ < 4) return false;
    value = body_.DeserializeLong();
    left_ -= 4;
    return true;
  }
  bool takeBytes(int32_t count, std::vector<uint8_t>& out) {
    // A negative count, a count beyond what is left of the record, or a failed read of the body
    // all fail without changing left_.
    if (count < 0 || count > left_ || !body_.DeserializeBytes(count, out)) return false;
    left_ -= count;
    return true;
  }
  bool takeString(std::string& out) {
    // The count and the bytes must both lie inside the record.
    int32_t count = 0;
    std::vector<uint8_t> bytes;
    if (!take(count)) return false;
    // A count of zero or less reads no bytes and gives an empty string; the bytes read are
    // converted from Windows-1252 to UTF-8.
    if (count > 0 && !takeBytes(count, bytes)) return false;
    out = windows1252ToUtf8(std::string(bytes.begin(), bytes.end()));
    return true;
  }
  bool skipRest() {
    std::vector<uint8_t> ignored;
    // Takes everything the record has left; its result is ignored by the caller.
    return takeBytes(left_, ignored);
  }

 private:
  CMsg& body_;
  int32_t left_;
};

// A drive record's index names one of the letters A: to Z:.
bool driveLetter(int32_t index) { return index >= 0 && index <= kMaxDriveIndex; }

// Returns false only when a field does not fit the record or a value is out of bounds; a holds
// seven longs, the most any kind reads (the HDD, CD and FDD records).
bool queueOne(int32_t kind, RecordFields& f, remote_codec::ITestBuilder& e) {
  int32_t a[7] = {};
  auto longs = [&](int n) {
    for (int i = 0; i < n; ++i)
      if (!f.take(a[i])) return false;
    return true;
  };
  switch (kind) {
    case k::kRecordCpu: {
      int32_t cores = 0;
      std::vector<uint8_t> mask;
      // The core count is bounded before the mask is read, so the mask's size is bounded too:
      // cores = 4 reads 4 bytes, and the pushed zero makes 5 elements.
      if (!longs(3) || !f.take(cores) || cores < 0 || cores > kMaxCores || !f.takeBytes(cores, mask)) return false;
      mask.push_back(0);   // the element at index N, which is never sent
      e.AddCPUTest(a[0], a[1], a[2], cores, mask);
      return true;
    }
    case k::kRecordMemory:
      if (!longs(3)) return false;
      e.AddMemoryTest(a[0], a[1], a[2]);
      return true;
    case k::kRecordHdd:
      // The drive index in the third long must be 0 to 25; an index of 26 makes the record
      // malformed and ends the reading.
      if (!longs(7) || !driveLetter(a[2])) return false;
      e.AddHDDTest(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
      return true;
    case k::kRecordCd:
      if (!longs(7) || !driveLetter(a[2])) return false;
      e.AddCDTest(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
      return true;
    case k::kRecordFdd:
      if (!longs(7) || !driveLetter(a[2])) return false;
      e.AddFDDTest(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
      return true;
    case k::kRecordVideoFile:
      if (!longs(1)) return false;
      e.AddVideoFileTest(a[0]);
      return true;
    case k::kRecordVideoMemory: {
      int32_t bytes = 0;
      std::vector<uint8_t> raw;
      // The byte count must be a multiple of 4 and at most 1024 (256 values × 4); for example, 64
      // bytes give 16 values.
      if (!longs(3) || !f.take(bytes) || bytes < 0 || bytes % 4 != 0 || bytes / 4 > kMaxVideoValues ||
          !f.takeBytes(bytes, raw))
        return false;
      std::vector<int32_t> values;
      // Each value is little-endian: bytes 01 00 00 00 give 1. The top byte is shifted as uint32_t
      // so that a byte of 0x80 or more does not overflow int.
      for (std::size_t i = 0; i + 3 < raw.size(); i += 4)
        values.push_back(static_cast<int32_t>(raw[i] | raw[i + 1] << 8 | raw[i + 2] << 16 |
                                              static_cast<uint32_t>(raw[i + 3]) << 24));
      int32_t sleep = 0;
      if (!f.take(sleep)) return false;
      e.AddVideoMemoryTest(a[0], a[1], a[2], values, sleep);
      return true;
    }
    case k::kRecordMonitor:
      if (!longs(3)) return false;
      e.AddMonitorTest(a[0], a[1], a[2]);
      return true;
    case k::kRecordSound:
      if (!longs(2)) return false;
      e.AddSoundTest(a[0], a[1]);
      return true;
    case k::kRecordKeyboard:
      e.AddKeyboardTest();
      return true;
    case k::kRecordMouse:
      if (!longs(1)) return false;
      e.AddMouseTest(a[0]);
      return true;
    case k::kRecordSerial:
      if (!longs(2)) return false;
      e.AddSerialTest(a[0], a[1]);
      return true;
    case k::kRecordNetcards: {
      std::string s[4];
      // Three longs, then four length-prefixed strings, each checked against the record.
      if (!longs(3)) return false;
      for (auto& text : s)
        if (!f.takeString(text)) return false;
      e.AddNETCARDSTest(a[0], a[1], a[2], s[0], s[1], s[2], s[3]);
      return true;
    }
    case k::kRecordUsb:
      if (!longs(1)) return false;
      e.AddUSBTest(a[0]);
      return true;
    default:
      return true;   // a kind this side does not know is skipped by its length
  }
}

bool knownKind(int32_t kind) { return kind >= k::kRecordCpu && kind <= k::kRecordUsb; }

}  // namespace

int32_t QueueTestRecords(CMsg& body, remote_codec::ITestBuilder& engine, std::string& error) {
  error.clear();
  const int32_t count = body.DeserializeLong();
  // Every record takes at least its kind and length.
  if (count < 0 || count > kMaxRecords || count > body.Remaining() / 8) {
    error = "record count " + std::to_string(count) + " does not fit the message";
    return 0;
  }
  int32_t queued = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t kind = body.DeserializeLong();
    const int32_t length = body.DeserializeLong();
    // The length is checked against the whole message's remaining bytes before RecordFields trusts
    // it.
    if (length < 0 || length > body.Remaining()) {
      error = "record " + std::to_string(i + 1) + " claims " + std::to_string(length) + " bytes";
      return queued;
    }
    RecordFields fields(body, length);
    bool ok = false;
    try {
      ok = queueOne(kind, fields, engine);
      // An unknown kind makes queueOne return true but is not counted as a queued test.
      if (ok && knownKind(kind)) ++queued;
    } catch (const std::exception& e) {
      ok = true;   // the engine refused this test; the others still run
      // Only the last refusal's text is kept, and a later malformed record overwrites it; the
      // return value counts only accepted tests.
      error = e.what();
    }
    if (!ok) {
      error = "record " + std::to_string(i + 1) + " of kind " + std::to_string(kind) + " is malformed";
      return queued;
    }
    // Skipping the rest puts the cursor on the next record's kind and length, also after a record
    // whose builder threw partway through.
    fields.skipRest();
  }
  return queued;
}

int32_t QueueBatchRequest(const std::vector<uint8_t>& payload, remote_codec::ITestBuilder& engine,
                          BatchOptions& options, std::string& error) {
  // The payload is read from a fresh CMsg: passes, then the save flag, file name and re-write flag
  // (any nonzero long is true), then the records from the same cursor.
  CMsg body;
  body.SetPayload(payload);
  options.passes = body.DeserializeLong();
  options.saveToFile = body.DeserializeLong() != 0;
  options.fileName = body.DeserializeString();
  options.rewrite = body.DeserializeLong() != 0;
  return QueueTestRecords(body, engine, error);
}

}  // namespace hvx::remoteclient
