// The batch log a remote batch asks for, on the tested computer: written in this side's data
// folder under the last part of the controller's file name only, by the local batch log's rule
// (new, or already a batch log of ours), and a log that cannot be written is told to the
// controller. The session runs in this process against the scripted controller on loopback.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "remote_client/client_session.h"
#include "remote_client/tested_batch_log.h"
#include "remote_codec/messages.h"
#include "testlib/log/batch_log_form.h"
#include "testlib/log/log_file.h"
#include "tests/desk_remote/fault_peer.h"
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

TEST(TestedBatchLogName, OnlyTheLastPartOfTheControllersNameAndNeverAnOddOne) {
  const struct {
    const char* given;
    std::optional<std::string> name;
  } cases[] = {
      {"/home/ana/.local/share/Halvex/log.txt", "log.txt"},
      {"C:\\Program Files\\Halvex\\run.log", "run.log"},
      {"../../etc/cron.d/job", "job"},
      {"log.txt", "log.txt"},
      {"", std::nullopt},
      {".", std::nullopt},
      {"/var/..", std::nullopt},
      {"logs/", std::nullopt},
      {"bad\x01name", std::nullopt},
      {"tab\tname", std::nullopt},
      {"del\x7fname", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(batchLogName(c.given), c.name) << c.given;
  EXPECT_EQ(batchLogName(std::string(255, 'n')), std::string(255, 'n'));
  EXPECT_EQ(batchLogName(std::string(256, 'n')), std::nullopt);
}

// One batch run of one quick test (a network copy from a file that is not there, which fails
// at once) that asks for a log, and what became of the data folder.
class RemoteBatchLog : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = desk::remote::testing::loopbackSession(out_);
    ASSERT_NE(session_, nullptr);
  }

  // Runs the batch; false when the run did not end in time.
  bool runBatch(const std::string& fileName, bool rewrite) {
    FaultPeer controller;
    controller.onFrame = [&](const FaultPeer::Frame& f) {
      if (f.first == k::kMsgServerRequest) controller.send(k::kMsgServerResponse, le({3, 2}));
    };
    if (!desk::remote::testing::connectController(controller, *session_)) return false;
    const std::string missing = elsewhere_.path() + "/missing.bin";
    const auto fields = le({2, 1, 0}) + str(missing) + str(missing) + str(missing) + str(missing);
    const auto tests = le({1, 12, static_cast<int32_t>(fields.size())}) + fields;
    controller.send(k::kMsgBatchTestRequest, le({1, 1}) + str(fileName) + le({rewrite ? 1 : 0}) + tests);
    if (!pumpUntil([&] { return !controller.bodiesOf(k::kMsgBatchTestResponse).empty(); })) return false;
    controller.send(k::kMsgExecRequest, {0});
    const bool ended = pumpUntil([&] { return controller.bodiesOf(k::kMsgExecResponse).size() >= 2; }, 30000);
    for (const auto& body : controller.bodiesOf(k::kMsgTestResponse)) told_.emplace_back(body.begin(), body.end());
    controller.drop();
    pumpUntil([] { return false; }, 50);
    return ended;
  }
  std::string data(const std::string& name) const { return data_.path() + "/" + name; }
  bool toldNotWritten() const {
    return std::any_of(told_.begin(), told_.end(), [](const std::string& body) {
      return body.find("The batch log is not written on the tested computer: ") != std::string::npos;
    });
  }
  std::string printed() const { return out_.str(); }

  testsupport::TempFolder data_{"hvx-tested-data"};
  testsupport::TempFolder elsewhere_{"hvx-tested-elsewhere"};
  testsupport::ScopedEnv dataDir_{"HVX_DATA_DIR", data_.path().c_str()};
  std::ostringstream out_;
  std::unique_ptr<ClientSession> session_;
  std::vector<std::string> told_;   // the bodies of the status and completion reports
};

TEST_F(RemoteBatchLog, TheLogIsWrittenInTheDataFolderUnderTheNamesLastPart) {
  const struct {
    const char* given;
    const char* written;
  } cases[] = {
      {"/home/ana/.local/share/Halvex/log.txt", "log.txt"},
      {"C:\\Program Files\\Halvex\\run.log", "run.log"},
      {"../../outside.log", "outside.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    ASSERT_TRUE(runBatch(c.given, true)) << printed();
    const std::string log = testsupport::ReadFile(data(c.written));
    // The test's comment (six blanks, broken after 77 characters), then its result line of
    // the session log's form and the empty line after it.
    EXPECT_TRUE(hvxtest::isBatchLogText(log)) << log;
    EXPECT_EQ(log.rfind("      Test Read - ", 0), 0u) << log;
    const std::string result = "\r\n  Test Read" + std::string(45 - 9, ' ') + "Failed    ";
    ASSERT_NE(log.find(result), std::string::npos) << log;
    EXPECT_EQ(log.size() - log.find(result), result.size() + 19 + 4) << "the two stamps, two line ends";
    EXPECT_NE(printed().find("   batch log " + data(c.written) + " (re-written)\n"), std::string::npos) << printed();
    EXPECT_FALSE(toldNotWritten());
  }
  EXPECT_FALSE(fs::exists(fs::path(data_.path()).parent_path().parent_path() / "outside.log"));
  EXPECT_EQ(data_.entries(), (std::vector<std::string>{"log.txt", "outside.log", "run.log"}));
  EXPECT_TRUE(elsewhere_.entries().empty());

  // Appended to on the next run; emptied first in re-write mode.
  const std::string first = testsupport::ReadFile(data("log.txt"));
  ASSERT_TRUE(runBatch("log.txt", false));
  EXPECT_EQ(testsupport::ReadFile(data("log.txt")).size(), 2 * first.size());
  ASSERT_TRUE(runBatch("log.txt", true));
  EXPECT_EQ(testsupport::ReadFile(data("log.txt")).size(), first.size());
}

// A name that names no file, a file of the user's and a FIFO are refused before the run, and
// the controller's test window is told; nothing in the data folder changes.
TEST_F(RemoteBatchLog, ALogThatCannotBeUsedIsRefusedAndTheControllerIsTold) {
  const std::string letter = "Dear Ana,\nthe figures are attached.\n";
  testsupport::WriteFile(data("letter.txt"), letter);
  ASSERT_EQ(::mkfifo(data("pipe").c_str(), 0600), 0);
  const auto before = data_.entries();
  const struct {
    std::string given;
    std::string printed;
  } cases[] = {
      {"", "   batch log refused: the file name \"\" names no file\n"},
      {"..", "   batch log refused: the file name \"..\" names no file\n"},
      {"C:\\logs\\", "   batch log refused: the file name \"C:\\logs\\\" names no file\n"},
      {"bad\x01name", "   batch log refused: the file name \"bad\\x01name\" names no file\n"},
      {"/home/ana/letter.txt",
       "   batch log refused: " + data("letter.txt") + ": it is not a batch log of this program\n"},
      {"pipe", "   batch log refused: " + data("pipe") + ": it is not a regular file\n"},
  };
  for (const auto& c : cases) {
    for (const bool rewrite : {true, false}) {
      SCOPED_TRACE(c.given + (rewrite ? ", re-write" : ", append"));
      told_.clear();
      ASSERT_TRUE(runBatch(c.given, rewrite)) << printed();
      EXPECT_NE(printed().find(c.printed), std::string::npos) << printed();
      EXPECT_TRUE(toldNotWritten());
      EXPECT_EQ(data_.entries(), before);
      EXPECT_EQ(testsupport::ReadFile(data("letter.txt")), letter);
    }
  }
  EXPECT_TRUE(fs::is_fifo(data("pipe")));
}

}  // namespace
}  // namespace hvx::remoteclient
