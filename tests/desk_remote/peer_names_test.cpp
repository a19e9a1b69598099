// What a controller sends the tested computer is shown, never obeyed: a batch log name with a
// control character (C1 ones too, which arrive from Windows-1252 bytes) is refused and every
// printout of a name shows its controls escaped; a drive record whose index lies outside A: to
// Z: is refused like a count over its bound; and the printout of a test's status repeats no line.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "remote_client/client_session.h"
#include "remote_client/request_reader.h"
#include "remote_client/tested_batch_log.h"
#include "remote_codec/cmsg.h"
#include "remote_codec/messages.h"
#include "remote_codec/test_request.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/ignoring_test_builder.h"
#include "tests/desk_remote/loopback_session.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace hvx::remoteclient {
namespace {

namespace fs = std::filesystem;
namespace k = remote_codec;
using desk::remote::testing::FaultPeer;
using desk::remote::testing::freePort;
using desk::remote::testing::le;
using desk::remote::testing::pumpUntil;
using desk::remote::testing::str;
using desk::remote::testing::operator+;

// A queue that records the drive tests it is given and accepts every other one.
class DriveRecorder final : public desk::remote::testing::IgnoringTestBuilder {
 public:
  std::vector<int32_t> drives;
  void AddHDDTest(int32_t, int32_t, int32_t d, int32_t, int32_t, int32_t, int32_t) override { drives.push_back(d); }
  void AddCDTest(int32_t, int32_t, int32_t d, int32_t, int32_t, int32_t, int32_t) override { drives.push_back(d); }
  void AddFDDTest(int32_t, int32_t, int32_t d, int32_t, int32_t, int32_t, int32_t) override { drives.push_back(d); }
};

// A batch body as the controller sends it: one pass, a log of the given wire bytes (Windows-1252),
// re-written, and no tests.
std::vector<uint8_t> batchNamed(const std::string& wireBytes) { return le({1, 1}) + str(wireBytes) + le({1, 0}); }

// The five bytes Windows-1252 leaves undefined arrive as the C1 controls of the same value; the
// other bytes from 0x80 to 0x9F are printable characters and make a good name.
TEST(PeerNames, BatchLogNamesWithControlsAreRefusedAndEveryNameIsPrintedEscaped) {
  testsupport::TempFolder folder("hvx-peer-names");
  // A data folder whose own name holds a C1 control: an accepted log's path is printed too.
  const std::string dataDir = folder.path() + "/data\xC2\x85";
  fs::create_directories(dataDir);
  testsupport::ScopedEnv data("HVX_DATA_DIR", dataDir.c_str());
  const std::string shownDir = folder.path() + "/data\\u0085/RemoteLogs";

  const struct {
    std::string wire;
    std::string printed;
  } cases[] = {
      {"forged\x9d" "0;osc.txt", "   batch log refused: the file name \"forged\\u009D0;osc.txt\" names no file\n"},
      {"log\x81.txt", "   batch log refused: the file name \"log\\u0081.txt\" names no file\n"},
      {"log\x8d.txt", "   batch log refused: the file name \"log\\u008D.txt\" names no file\n"},
      {"log\x8f.txt", "   batch log refused: the file name \"log\\u008F.txt\" names no file\n"},
      {"log\x90.txt", "   batch log refused: the file name \"log\\u0090.txt\" names no file\n"},
      {"C:\\logs\\run\x9d.txt", "   batch log refused: the file name \"C:\\logs\\run\\u009D.txt\" names no file\n"},
      {"bad\x1b]0;x\x07.txt", "   batch log refused: the file name \"bad\\x1B]0;x\\x07.txt\" names no file\n"},
      {"euro\x80.txt", "   batch log " + shownDir + "/euro\xE2\x82\xAC.txt (re-written)\n"},
      {"run.log", "   batch log " + shownDir + "/run.log (re-written)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    BatchOptions options;
    DriveRecorder queue;
    std::string error;
    EXPECT_EQ(QueueBatchRequest(batchNamed(c.wire), queue, options, error), 0);
    std::ostringstream out;
    TestedBatchLog log(out);
    log.request(options);
    EXPECT_EQ(out.str(), c.printed);
  }
  EXPECT_TRUE(fs::is_empty(dataDir)) << "asking for a log writes nothing before the run";

  // The Unicode line and paragraph separators are controls by the same rule.
  for (const char* name : {"a\xE2\x80\xA8" "b.txt", "a\xE2\x80\xA9" "b.txt", "a\xC2\x9F" "b.txt"})
    EXPECT_EQ(batchLogName(name), std::nullopt) << name;
  EXPECT_EQ(batchLogName("caf\xC3\xA9.txt"), "caf\xC3\xA9.txt");
}

// A test request body with one drive record of the given kind on the given drive index.
std::vector<uint8_t> driveRecord(int32_t kind, int32_t drive) {
  return le({1, kind, 28, 1, 1, drive, 5, 10, 100, 50});
}

TEST(PeerNames, ADriveIndexOutsideAToZIsRefused) {
  const struct {
    int32_t drive;
    bool queued;
  } cases[] = {{0, true}, {2, true}, {25, true}, {26, false}, {-1, false}, {1000, false}, {0x7FFFFFFF, false},
               {static_cast<int32_t>(0x80000000u), false}};
  for (const int32_t kind : {k::kRecordHdd, k::kRecordCd, k::kRecordFdd}) {
    for (const auto& c : cases) {
      SCOPED_TRACE("kind " + std::to_string(kind) + ", drive " + std::to_string(c.drive));
      k::CMsg body;
      body.SetPayload(driveRecord(kind, c.drive));
      DriveRecorder queue;
      std::string error;
      EXPECT_EQ(QueueTestRecords(body, queue, error), c.queued ? 1 : 0);
      EXPECT_EQ(queue.drives, c.queued ? std::vector<int32_t>{c.drive} : std::vector<int32_t>{});
      EXPECT_EQ(error.empty(), c.queued) << error;
      if (!c.queued) {
        EXPECT_EQ(error, "record 1 of kind " + std::to_string(kind) + " is malformed");
      }
    }
  }
  // In a batch the record after the refused one is not read either, as for a count over its bound.
  DriveRecorder queue;
  BatchOptions options;
  std::string error;
  const auto tests = le({2, k::kRecordHdd, 28, 1, 1, 26, 5, 10, 100, 50, k::kRecordHdd, 28, 1, 1, 2, 5, 10, 100, 50});
  EXPECT_EQ(QueueBatchRequest(le({1, 0}) + str("") + le({0}) + tests, queue, options, error), 0);
  EXPECT_TRUE(queue.drives.empty());
}

// Every status the engine reports reaches the controller that started the run; the printout has
// one line per change of the test or its percentage.
TEST(PeerNames, AStatusIsPrintedOnlyWhenTheTestOrItsPercentageChanges) {
  std::ostringstream out;
  const auto session = desk::remote::testing::loopbackSession(out);
  ASSERT_NE(session, nullptr);
  FaultPeer controller;
  ASSERT_TRUE(desk::remote::testing::connectController(controller, *session));
  // A run (of nothing) makes this controller the one reports go to.
  controller.send(k::kMsgExecRequest, {0});
  ASSERT_TRUE(pumpUntil([&] { return controller.bodiesOf(k::kMsgExecResponse).size() == 2; }));

  const std::string flood = "Memory test - Flood";
  const struct {
    std::string name;
    int32_t percent;
  } reported[] = {{flood, 0}, {flood, 0}, {flood, 0}, {flood, 0}, {flood, 1}, {flood, 1}, {flood, 2},
                  {"Memory test - Walking Ones", 2}, {"Memory test - Walking Ones", 2}, {flood, 2}, {flood, 2}};
  for (const auto& r : reported) {
    std::string name = r.name, parameters, log;
    session->TestStatusInformation(name, parameters, log, r.percent);
  }
  const std::size_t all = std::size(reported);
  ASSERT_TRUE(pumpUntil([&] { return controller.bodiesOf(k::kMsgTestResponse).size() >= all; }));
  EXPECT_EQ(controller.bodiesOf(k::kMsgTestResponse).size(), all);

  std::vector<std::string> statusLines;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);)
    if (line.find(" status ") != std::string::npos) statusLines.push_back(line);
  EXPECT_EQ(statusLines, (std::vector<std::string>{
                             "-> 11 status Memory test - Flood 0%",
                             "-> 11 status Memory test - Flood 1%",
                             "-> 11 status Memory test - Flood 2%",
                             "-> 11 status Memory test - Walking Ones 2%",
                             "-> 11 status Memory test - Flood 2%",
                         }))
      << out.str();
}

}  // namespace
}  // namespace hvx::remoteclient
