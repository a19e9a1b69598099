// The tested computer's reading of test and batch requests: every record kind the controller
// builds comes back with the same arguments, and bodies that lie about their counts and lengths
// are stopped before anything is read past them.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "remote_codec/cmsg.h"
#include "remote_codec/test_request.h"
#include "remote_client/request_reader.h"
#include "tests/desk_remote/fault_peer.h"

namespace hvx::remoteclient {
namespace {

using remote_codec::CMsg;
using remote_codec::CTestRequestMsg;
using desk::remote::testing::le;
using desk::remote::testing::str;
using desk::remote::testing::operator+;

// Each queued test as one line of text: its builder and arguments.
class RecordingQueue final : public remote_codec::ITestBuilder {
 public:
  // One text line per builder call, in the order the reader queued the records, so each test can
  // compare the whole vector at once.
  std::vector<std::string> calls;
  // A USB test whose code equals this value throws instead of being logged; the refused-test case
  // sets it to 1 to check that the reader goes on past a builder that fails.
  int32_t refuseUsbCode = -1;

  // Logs the three leading arguments and the core count, then the mask as dotted bytes, so a mask
  // of {1, 0, 0} ends the line with "1.0.0.".
  void AddCPUTest(int32_t a, int32_t b, int32_t c, int32_t cores, const std::vector<uint8_t>& mask) override {
    log("cpu", {a, b, c, cores}, bytes(mask));
  }
  void AddMemoryTest(int32_t a, int32_t b, int32_t c) override { log("memory", {a, b, c}); }
  // A drive test logs its record kind first: 2 hard disk, 3 CD, 4 floppy.
  void AddHDDTest(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g) override {
    log("drive", {2, a, b, c, d, e, f, g});
  }
  void AddCDTest(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g) override {
    log("drive", {3, a, b, c, d, e, f, g});
  }
  void AddFDDTest(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g) override {
    log("drive", {4, a, b, c, d, e, f, g});
  }
  void AddVideoFileTest(int32_t a) override { log("videofile", {a}); }
  // Flattens a, b, c, then every value, then the sleep into one line, so 0x01020304 shows in its
  // decimal form 16909060 between -1 and the sleep.
  void AddVideoMemoryTest(int32_t a, int32_t b, int32_t c, const std::vector<int32_t>& values, int32_t sleep) override {
    std::vector<int32_t> all{a, b, c};
    all.insert(all.end(), values.begin(), values.end());
    all.push_back(sleep);
    log("videomemory", all);
  }
  void AddMonitorTest(int32_t a, int32_t b, int32_t c) override { log("monitor", {a, b, c}); }
  void AddSoundTest(int32_t a, int32_t b) override { log("sound", {a, b}); }
  void AddKeyboardTest() override { log("keyboard", {}); }
  void AddMouseTest(int32_t a) override { log("mouse", {a}); }
  void AddSerialTest(int32_t a, int32_t b) override { log("serial", {a, b}); }
  // The four strings are joined with "|", so an empty third string shows as "||" and a lost or
  // shifted string changes the line.
  void AddNETCARDSTest(int32_t a, int32_t b, int32_t c, const std::string& s1, const std::string& s2,
                       const std::string& s3, const std::string& s4) override {
    log("netcard", {a, b, c}, s1 + "|" + s2 + "|" + s3 + "|" + s4);
  }
  void AddUSBTest(int32_t a) override {
    if (a == refuseUsbCode) throw std::runtime_error("USB test refused");
    log("usb", {a});
  }

 private:
  // Each byte is written in decimal followed by a dot; an empty mask gives an empty string, and
  // log then adds nothing after the numbers.
  static std::string bytes(const std::vector<uint8_t>& v) {
    std::string out;
    for (uint8_t b : v) out += std::to_string(b) + ".";
    return out;
  }
  // Forwards fixed argument lists to the vector overload, so they share one format with the
  // variable list of video memory values.
  void log(const std::string& name, std::initializer_list<int32_t> values, const std::string& extra = "") {
    log(name, std::vector<int32_t>(values), extra);
  }
  // Writes the name, then a space before each value, and the extra text only when it is non-empty,
  // so the keyboard test logs just "keyboard".
  void log(const std::string& name, const std::vector<int32_t>& values, const std::string& extra = "") {
    std::ostringstream line;
    line << name;
    for (int32_t v : values) line << " " << v;
    if (!extra.empty()) line << " " << extra;
    calls.push_back(line.str());
  }
};

// Build serializes the records added so far; the payload is the body the reader is given, as the
// controller would send it.
std::vector<uint8_t> built(CTestRequestMsg& request) {
  request.Build();
  return request.Msg()->Payload();
}

// Wraps the body in a message as if it had been received and returns how many records were queued;
// error is left empty unless reading stops or a builder throws.
int32_t read(const std::vector<uint8_t>& body, RecordingQueue& queue, std::string& error) {
  CMsg m;
  m.SetPayload(body);
  return QueueTestRecords(m, queue, error);
}

// One record of each kind, so the count of 14 and every line, in order, must survive the round
// trip through the builder and the reader.
TEST(RequestReader, EveryKindComesBackWithTheControllersArguments) {
  CTestRequestMsg request;
  request.AddCPUTest(1, 2, 3, 2, {1, 0, 9});
  request.AddMemoryTest(4, 5, 50);
  request.AddHDDTest(6, 7, 2, 1, 8, 9, 10);
  request.AddCDTest(11, 12, 3, 0, 1, 2, 3);
  request.AddFDDTest(13, 14, 0, 1, 2, 3, 4);
  request.AddVideoFileTest(15);
  request.AddVideoMemoryTest(16, 17, 2, {-1, 0x01020304}, 18);
  request.AddMonitorTest(19, 20, 21);
  request.AddSoundTest(22, 23);
  request.AddKeyboardTest();
  request.AddMouseTest(24);
  request.AddSerialTest(25, 1);
  request.AddNETCARDSTest(2, 1, 0, "in", "out", "", "w\xC3\xA9");
  request.AddUSBTest(26);
  RecordingQueue queue;
  std::string error;
  EXPECT_EQ(read(built(request), queue, error), 14);
  EXPECT_EQ(error, "");
  const std::vector<std::string> expected = {
      "cpu 1 2 3 2 1.0.0.",   // two cores sent, then the element at index N
      "memory 4 5 50",
      "drive 2 6 7 2 1 8 9 10",
      "drive 3 11 12 3 0 1 2 3",
      "drive 4 13 14 0 1 2 3 4",
      "videofile 15",
      "videomemory 16 17 2 -1 16909060 18",
      "monitor 19 20 21",
      "sound 22 23",
      "keyboard",
      "mouse 24",
      "serial 25 1",
      "netcard 2 1 0 in|out||w\xC3\xA9",   // through the code page and back
      "usb 26",
  };
  EXPECT_EQ(queue.calls, expected);
}

// The nested request is built first so that its payload can be embedded; the options come back
// with -1 read as saveToFile true and 0 as rewrite false, and the count returned is that of the
// nested records.
TEST(RequestReader, BatchRequestCarriesItsOptionsAndTheNestedRecords) {
  CTestRequestMsg tests;
  tests.AddMouseTest(3);
  tests.AddSerialTest(1, 2);
  tests.Build();
  remote_codec::CBatchTestRequestMsg batch;
  batch.Passes(5);
  batch.SaveToFile(-1);
  batch.FileName("log.txt");
  batch.Rewrite(0);
  batch.TestRequestMsg(tests);
  batch.Build();
  RecordingQueue queue;
  BatchOptions options;
  std::string error;
  EXPECT_EQ(QueueBatchRequest(batch.Msg()->Payload(), queue, options, error), 2);
  EXPECT_EQ(options.passes, 5);
  EXPECT_TRUE(options.saveToFile);
  EXPECT_EQ(options.fileName, "log.txt");
  EXPECT_FALSE(options.rewrite);
  EXPECT_EQ(queue.calls, (std::vector<std::string>{"mouse 3", "serial 1 2"}));
}

// Bodies written by hand: each lies in one place. What was read before the lie stays queued.
TEST(RequestReader, LyingCountsAndLengthsStopTheReading) {
  // The length counts only the bytes after it, here the single code.
  const auto mouse = le({10, 4, 7});   // kind 10, length 4, code 7
  struct Case {
    const char* what;
    std::vector<uint8_t> body;
    int32_t queued;
    std::string error;   // a part of the error text
  };
  // queued is how many records were read before the lie: in "record longer than the body" the
  // mouse record is queued, then a record claiming 1000 bytes stops the reading, giving 1; in
  // "longer record", the 12-byte mouse record keeps 7 and skips 8 and 9, and the second mouse
  // follows, giving 2.
  const Case cases[] = {
      {"negative record count", le({-1}), 0, "record count -1"},
      {"more records than bytes", le({1000}) + mouse, 0, "does not fit"},
      {"record longer than the body", le({2}) + mouse + le({10, 1000, 7}), 1, "claims 1000 bytes"},
      {"negative record length", le({2}) + mouse + le({10, -4, 7}), 1, "claims -4 bytes"},
      {"core count beyond the record", le({1, 0, 20, 1, 2, 3, 100}) + std::vector<uint8_t>(4, 1), 0, "malformed"},
      {"negative core count", le({1, 0, 16, 1, 2, 3, -1}), 0, "malformed"},
      {"colour bytes not in fours", le({1, 6, 19, 1, 2, 3, 3}) + std::vector<uint8_t>{1, 2, 3}, 0, "malformed"},
      {"more cores than a computer has", le({1, 0, 16 + kMaxCores + 1, 1, 2, 3, kMaxCores + 1}) +
           std::vector<uint8_t>(kMaxCores + 1, 1), 0, "malformed"},
      {"more colours than a palette", le({1, 6, 20 + 4 * (kMaxVideoValues + 1), 1, 2, 3, 4 * (kMaxVideoValues + 1)}) +
           std::vector<uint8_t>(4 * (kMaxVideoValues + 1), 0) + le({1500}), 0, "malformed"},
      {"string longer than its record", le({1, 12, 16, 2, 1, 0}) + str("abc") + le({50}), 0, "malformed"},
      {"fields missing from a record", le({1, 7, 8, 1, 2}), 0, "malformed"},
      {"unknown kind skipped by its length", le({2, 99, 8, 1, 2}) + mouse, 1, ""},
      {"longer record: the rest is skipped", le({2, 10, 12, 7, 8, 9}) + mouse, 2, ""},
  };
  // Each case gets a fresh queue and error, so what one case queued cannot count for the next;
  // SCOPED_TRACE names the case that fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingQueue queue;
    std::string error;
    EXPECT_EQ(read(c.body, queue, error), c.queued);
    // The returned count must equal the lines logged, so the reader never reports a record it did
    // not hand to the builder.
    EXPECT_EQ(static_cast<int32_t>(queue.calls.size()), c.queued);
    // An empty expected error demands an empty error; otherwise only a fragment must appear, and
    // the full text is printed on failure.
    if (c.error.empty()) EXPECT_EQ(error, "");
    else EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// The first USB test throws; the reader skips it, still queues the second USB test and the mouse,
// returns 2, and keeps the exception's message as the error.
TEST(RequestReader, ARefusedTestIsSkippedAndTheRestStillQueue) {
  CTestRequestMsg request;
  request.AddUSBTest(1);
  request.AddUSBTest(2);
  request.AddMouseTest(3);
  RecordingQueue queue;
  queue.refuseUsbCode = 1;
  std::string error;
  EXPECT_EQ(read(built(request), queue, error), 2);
  EXPECT_EQ(queue.calls, (std::vector<std::string>{"usb 2", "mouse 3"}));
  EXPECT_EQ(error, "USB test refused");
}

}  // namespace
}  // namespace hvx::remoteclient
