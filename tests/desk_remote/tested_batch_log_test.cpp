// The batch log a remote batch asks for, on the tested computer: written in the remote logs'
// folder below this side's data folder under the last part of the controller's file name only,
// by the local batch log's rules (new, or already a batch log of ours; re-written only when
// this side's record shows it wrote it as it is now), and a log that cannot be written or
// re-written is told to the controller. The session runs in this process against the scripted
// controller on loopback.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "remote_client/client_session.h"
#include "remote_client/tested_batch_log.h"
#include "platform/unique_fd.h"
#include "remote_codec/messages.h"
#include "testlib/log/batch_log_form.h"
#include "testlib/log/log_file.h"
#include "testlib/log/log_lines.h"
#include "testlib/log/written_logs.h"
#include "testlib/model/enums.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/loopback_session.h"
#include "tests/support/held_record_lock.h"
#include "tests/support/killed_batch_log_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/testlib/log/record_words.h"

namespace hvx::remoteclient {
namespace {

namespace fs = std::filesystem;
namespace k = remote_codec;
using desk::remote::testing::copyRecord;
using desk::remote::testing::FaultPeer;
using desk::remote::testing::freePort;
using desk::remote::testing::le;
using desk::remote::testing::pumpUntil;
using desk::remote::testing::str;
using desk::remote::testing::operator+;
using hvxtest::logtest::kBusyThen;
using hvxtest::logtest::kChangedSince;
using hvxtest::logtest::rememberedRefusal;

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

  // Runs the batch (by default a read from a file that is not there); false when the run did
  // not end in time.
  bool runBatch(const std::string& fileName, bool rewrite, std::vector<uint8_t> tests = {},
                const std::function<void()>& beforeRun = {}) {
    FaultPeer controller;
    controller.onFrame = [&](const FaultPeer::Frame& f) {
      if (f.first == k::kMsgServerRequest) controller.send(k::kMsgServerResponse, le({3, 2}));
    };
    if (!desk::remote::testing::connectController(controller, *session_)) return false;
    const std::string missing = elsewhere_.path() + "/missing.bin";
    if (tests.empty()) tests = le({1}) + copyRecord(2, missing, missing);
    controller.send(k::kMsgBatchTestRequest, le({1, 1}) + str(fileName) + le({rewrite ? 1 : 0}) + tests);
    if (!pumpUntil([&] { return !controller.bodiesOf(k::kMsgBatchTestResponse).empty(); })) return false;
    if (beforeRun) beforeRun();
    controller.send(k::kMsgExecRequest, {0});
    const bool ended = pumpUntil([&] { return controller.bodiesOf(k::kMsgExecResponse).size() >= 2; }, 30000);
    for (const auto& body : controller.bodiesOf(k::kMsgTestResponse)) told_.emplace_back(body.begin(), body.end());
    controller.drop();
    pumpUntil([] { return false; }, 50);
    return ended;
  }
  std::string data(const std::string& name) const { return data_.path() + "/" + name; }
  std::string remoteLog(const std::string& name) const { return data_.path() + "/RemoteLogs/" + name; }
  std::vector<std::string> remoteLogs() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data("RemoteLogs"))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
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

TEST_F(RemoteBatchLog, TheLogIsWrittenInTheRemoteLogsFolderUnderTheNamesLastPart) {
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
    const std::string log = testsupport::ReadFile(remoteLog(c.written));
    // The test's comment (six blanks, broken after 77 characters), then its result line of
    // the session log's form and the empty line after it.
    EXPECT_TRUE(hvxtest::isBatchLogText(log)) << log;
    EXPECT_EQ(log.rfind("      Test Read - ", 0), 0u) << log;
    const std::string result = "\r\n  Test Read" + std::string(45 - 9, ' ') + "Failed    ";
    ASSERT_NE(log.find(result), std::string::npos) << log;
    EXPECT_EQ(log.size() - log.find(result), result.size() + 19 + 4) << "the two stamps, two line ends";
    EXPECT_NE(printed().find("   batch log " + remoteLog(c.written) + " (re-written)\n"), std::string::npos)
        << printed();
    EXPECT_FALSE(toldNotWritten());
  }
  EXPECT_FALSE(fs::exists(fs::path(data_.path()).parent_path().parent_path() / "outside.log"));
  // Beside the logs' folder: the record of the logs this side wrote, and its lock.
  EXPECT_EQ(data_.entries(),
            (std::vector<std::string>{"RemoteLogs", "WrittenBatchLogs.record", "WrittenBatchLogs.record.lock"}));
  EXPECT_EQ(remoteLogs(), (std::vector<std::string>{"log.txt", "outside.log", "run.log"}));
  EXPECT_TRUE(elsewhere_.entries().empty());

  // Appended to on the next run; emptied first in re-write mode.
  const std::string first = testsupport::ReadFile(remoteLog("log.txt"));
  ASSERT_TRUE(runBatch("log.txt", false));
  EXPECT_EQ(testsupport::ReadFile(remoteLog("log.txt")).size(), 2 * first.size());
  ASSERT_TRUE(runBatch("log.txt", true));
  EXPECT_EQ(testsupport::ReadFile(remoteLog("log.txt")).size(), first.size());
}

// A name that names no file, a file of the user's and a FIFO in the remote logs' folder are
// refused before the run, and the controller's test window is told; nothing there changes.
TEST_F(RemoteBatchLog, ALogThatCannotBeUsedIsRefusedAndTheControllerIsTold) {
  const std::string letter = "Dear Ana,\nthe figures are attached.\n";
  testsupport::WriteFile(remoteLog("letter.txt"), letter);
  ASSERT_EQ(::mkfifo(remoteLog("pipe").c_str(), 0600), 0);
  const auto before = remoteLogs();
  const struct {
    std::string given;
    std::string printed;
  } cases[] = {
      {"", "   batch log refused: the file name \"\" names no file\n"},
      {"..", "   batch log refused: the file name \"..\" names no file\n"},
      {"C:\\logs\\", "   batch log refused: the file name \"C:\\logs\\\" names no file\n"},
      {"bad\x01name", "   batch log refused: the file name \"bad\\x01name\" names no file\n"},
      {"/home/ana/letter.txt",
       "   batch log refused: " + remoteLog("letter.txt") + ": it is not a batch log of this program\n"},
      {"pipe", "   batch log refused: " + remoteLog("pipe") + ": it is not a regular file\n"},
  };
  for (const auto& c : cases) {
    for (const bool rewrite : {true, false}) {
      SCOPED_TRACE(c.given + (rewrite ? ", re-write" : ", append"));
      told_.clear();
      ASSERT_TRUE(runBatch(c.given, rewrite)) << printed();
      EXPECT_NE(printed().find(c.printed), std::string::npos) << printed();
      EXPECT_TRUE(toldNotWritten());
      EXPECT_EQ(remoteLogs(), before);
      EXPECT_EQ(testsupport::ReadFile(remoteLog("letter.txt")), letter);
    }
  }
  EXPECT_TRUE(fs::is_fifo(remoteLog("pipe")));
}

// A re-write empties only a log this side's record shows it wrote, as it left it. A user's
// notes and a letter that hold a row pasted from a log wear the log's form: they are refused for
// re-write before the run, the controller is told why, and they keep every byte. The log this
// side wrote is re-written, also by a new session; once edited by hand it is refused and told.
TEST_F(RemoteBatchLog, OnlyALogThisSideWroteAsItLeftItIsReWritten) {
  const std::string row = hvxtest::sessionLogResultLine("Memory", "OK", DateTime{2024, 3, 7, 14, 5, 9},
                                                        DateTime{2024, 3, 7, 14, 5, 10});
  const std::map<std::string, std::string> users = {
      {"notes.txt", "  Server room, March\r\n\r\n  Disk 2 clicks when it is cold\r\n\r\n" + row +
                        "\r\n  Ask Ben about the fan\r\n\r\n"},
      {"letter.txt",
       "      Dear Ana,\r\n\r\n      here is the line from Monday's log:\r\n" + row + "\r\n      Yours, Ben\r\n"},
  };
  for (const auto& [name, content] : users) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(hvxtest::isBatchLogText(content));
    testsupport::WriteFile(remoteLog(name), content);
    told_.clear();
    ASSERT_TRUE(runBatch(name, true)) << printed();
    EXPECT_NE(printed().find("   batch log refused: " + remoteLog(name) +
                             ": this program has no record of writing it\n"),
              std::string::npos)
        << printed();
    EXPECT_TRUE(toldNotWritten());
    EXPECT_EQ(testsupport::ReadFile(remoteLog(name)), content);
  }

  ASSERT_TRUE(runBatch("log.txt", true)) << printed();
  const std::string first = testsupport::ReadFile(remoteLog("log.txt"));
  ASSERT_NE(first.find("Failed"), std::string::npos);
  session_ = desk::remote::testing::loopbackSession(out_);   // the tested side started again
  ASSERT_NE(session_, nullptr);
  told_.clear();
  ASSERT_TRUE(runBatch("log.txt", true)) << printed();
  EXPECT_FALSE(toldNotWritten());
  EXPECT_EQ(testsupport::ReadFile(remoteLog("log.txt")).size(), first.size());

  testsupport::WriteFile(remoteLog("log.txt"), first + row);   // edited by hand
  told_.clear();
  ASSERT_TRUE(runBatch("log.txt", true)) << printed();
  EXPECT_NE(printed().find("   batch log refused: " + remoteLog("log.txt") +
                           ": " + kChangedSince + "\n"),
            std::string::npos)
      << printed();
  EXPECT_TRUE(toldNotWritten());
  EXPECT_EQ(testsupport::ReadFile(remoteLog("log.txt")), first + row);
}

// The log changes after the request's look and before the run starts (a row typed by hand).
// The run's start judges it again under the record: it is not emptied, nothing of the run is
// written to it, and the controller is told why.
TEST_F(RemoteBatchLog, ALogChangedBeforeTheRunStartsIsNotEmptiedNorWritten) {
  ASSERT_TRUE(runBatch("log.txt", true)) << printed();
  const std::string typed = hvxtest::sessionLogResultLine("Typed by hand", "OK", DateTime{2024, 3, 8, 9, 0, 0},
                                                          DateTime{2024, 3, 8, 9, 0, 0}) + "\r\n\r\n";
  std::string changed;
  told_.clear();
  ASSERT_TRUE(runBatch("log.txt", true, {}, [&] {
    testsupport::WriteFile(remoteLog("log.txt"), testsupport::ReadFile(remoteLog("log.txt")) + typed);
    changed = testsupport::ReadFile(remoteLog("log.txt"));
  })) << printed();
  EXPECT_NE(printed().find("   batch log " + remoteLog("log.txt") + " (re-written)\n"), std::string::npos) << printed();
  EXPECT_NE(printed().find("   batch log refused: cannot re-write " + remoteLog("log.txt") +
                           ": " + kChangedSince + "\n"),
            std::string::npos)
      << printed();
  EXPECT_TRUE(toldNotWritten());
  EXPECT_EQ(testsupport::ReadFile(remoteLog("log.txt")), changed);
}

// What the tested side tells the controller when a re-write is refused with nothing wrong in the
// log: this side's record of the batch logs busy all through the run's start (another program
// holds its lock) asks only to try again, with no advice to remove or change the log; a log a
// run of this side left unfinished (a process that began a run, wrote a line and ended without
// a word) is refused at the request's look, saying so and what makes it re-writable. The run
// goes on, nothing of it is written to the log, and the log keeps every byte.
TEST_F(RemoteBatchLog, ARefusalOfARewriteSaysWhatHappenedAndWhatToDo) {
  const std::string row = hvxtest::sessionLogResultLine("Memory", "OK", DateTime{2024, 3, 7, 14, 5, 9},
                                                        DateTime{2024, 3, 7, 14, 5, 10}) + "\r\n";
  const std::string unfinished =
      "the last run of this program that wrote it began and its end was never noted (the program was stopped, the "
      "computer went down, or the record of batch logs could not be written then), so it cannot vouch for what the log "
      "holds; empty or remove the file yourself to re-write it, or choose another log file";
  const std::string busy = "another program is using the record of batch logs; try again in a moment";
  const struct {
    bool busy;   // else left unfinished
    std::string refused;
  } cases[] = {
      {true, "cannot re-write " + remoteLog("busy.txt") + ": " + busy},
      {false, remoteLog("unfinished.txt") + ": " + unfinished},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.busy ? "busy" : "left unfinished");
    const std::string name = c.busy ? "busy.txt" : "unfinished.txt";
    ASSERT_TRUE(runBatch(name, true)) << printed();   // a log of this side's
    if (!c.busy) ASSERT_TRUE(testsupport::killedBatchLogRun(remoteLog(name), hvxtest::BatchLogUse::kRewrite, {row}));
    const std::string before = testsupport::ReadFile(remoteLog(name));
    platform::UniqueFd other(-1);
    told_.clear();
    ASSERT_TRUE(runBatch(name, true, {}, [&] {
      if (!c.busy) return;
      other.reset(::open(hvxtest::writtenLogsLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
      ASSERT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
    })) << printed();
    other.reset();
    EXPECT_NE(printed().find("   batch log refused: " + c.refused + "\n"), std::string::npos) << printed();
    const std::string told = "The batch log is not written on the tested computer: " + c.refused + ".";
    EXPECT_TRUE(std::any_of(told_.begin(), told_.end(), [&](const std::string& body) {
      return body.find(told) != std::string::npos;
    })) << ::testing::PrintToString(told_);
    EXPECT_EQ(testsupport::ReadFile(remoteLog(name)), before);
  }
}

// This side's record of batch logs cannot be changed all through a run (another program holds its
// lock): the run goes on and the log gets its lines, and the controller is told, in the run, that
// neither the run's start nor its end could be noted, why, in words for that moment, and what it
// means for the log; the tested side prints both. A later re-write from this side refuses the log
// with that reason, and tells the controller.
TEST_F(RemoteBatchLog, ARecordThatCannotBeWrittenIsToldToTheControllerAtTheRunsStartAndEnd) {
  ASSERT_TRUE(runBatch("log.txt", false)) << printed();
  const std::string before = testsupport::ReadFile(remoteLog("log.txt"));
  told_.clear();
  std::optional<testsupport::HeldRecordLock> other;
  ASSERT_TRUE(runBatch("log.txt", false, {}, [&] {
    other.emplace();
    ASSERT_TRUE(other->held());
  })) << printed();
  other.reset();
  const std::string log = testsupport::ReadFile(remoteLog("log.txt"));
  EXPECT_GT(log.size(), before.size()) << "the run's lines were not added";
  EXPECT_TRUE(hvxtest::isBatchLogText(log)) << log;
  const std::string why = "cannot note " + remoteLog("log.txt") + " in the record of batch logs: " + kBusyThen;
  const struct {
    const char* moment;
    std::string told;
  } moments[] = {
      {"start", "The start of the batch log's run on the tested computer could not be noted (" + why +
                    "). The batch runs and writes its log there; a later re-write of this log may refuse it."},
      {"end", "The end of the batch log's run on the tested computer could not be noted (" + why +
                  "). A later re-write of this log may refuse it until it is emptied or removed on the tested "
                  "computer."},
  };
  for (const auto& m : moments) {
    SCOPED_TRACE(m.moment);
    EXPECT_TRUE(std::any_of(told_.begin(), told_.end(), [&](const std::string& body) {
      return body.find(m.told) != std::string::npos;
    })) << ::testing::PrintToString(told_);
    EXPECT_NE(printed().find("   batch log's " + std::string(m.moment) + " not noted: " + why), std::string::npos)
        << printed();
  }
  told_.clear();
  ASSERT_TRUE(runBatch("log.txt", true)) << printed();
  const std::string refused = remoteLog("log.txt") + ": " + rememberedRefusal(kBusyThen);
  EXPECT_NE(printed().find("   batch log refused: " + refused + "\n"), std::string::npos) << printed();
  EXPECT_TRUE(std::any_of(told_.begin(), told_.end(), [&](const std::string& body) {
    return body.find("The batch log is not written on the tested computer: " + refused + ".") != std::string::npos;
  })) << ::testing::PrintToString(told_);
  EXPECT_EQ(testsupport::ReadFile(remoteLog("log.txt")), log);
}

// HalvexDesk may share the data folder: its session logs, its lock and its own batch log lie
// there. Whatever name the controller gives, in either mode, the remote log goes into the
// remote logs' folder and none of those files changes.
TEST_F(RemoteBatchLog, NoNameAControllerGivesReachesTheProgramsOwnFiles) {
  const std::string ownBatchLog = hvxtest::sessionLogComment("a local batch run") + "\r\n";
  const std::map<std::string, std::string> own = {
      {"log.txt", ownBatchLog},
      {"SessionLog.log.txt", ownBatchLog},
      {"SessionLog.previous.log.txt", ownBatchLog},
      {"HalvexDesk.lock", ""},
  };
  for (const auto& [name, content] : own) testsupport::WriteFile(data(name), content);
  for (const auto& [name, content] : own) {
    for (const std::string& given : {name, "C:\\Halvex\\" + name, "../" + name}) {
      for (const bool rewrite : {true, false}) {
        SCOPED_TRACE(given + (rewrite ? ", re-write" : ", append"));
        ASSERT_TRUE(runBatch(given, rewrite)) << printed();
        EXPECT_NE(testsupport::ReadFile(remoteLog(name)).find("Failed"), std::string::npos);
        for (const auto& [other, otherContent] : own) EXPECT_EQ(testsupport::ReadFile(data(other)), otherContent) << other;
      }
    }
  }
  std::vector<std::string> names{"RemoteLogs", "WrittenBatchLogs.record", "WrittenBatchLogs.record.lock"};
  for (const auto& entry : own) names.push_back(entry.first);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(data_.entries(), names);
}

// The lines a log misses during a run: each distinct reason is to be told once, when first met,
// with whether lines of the run had reached the log; lines that reach it after every reason told
// had said none did are told at the end, without a reason. Here a folder stands under the log's
// name for two lines, then is gone.
TEST_F(RemoteBatchLog, EachReasonALogMissesLinesForIsToldOnceAndLinesThatCameAfterAll) {
  TestedBatchLog log(out_);
  log.request(BatchOptions{1, true, "log.txt", false});
  ASSERT_EQ(log.startRun(), "");
  ASSERT_TRUE(fs::create_directories(remoteLog("log.txt")));
  const TestedBatchLog::Missed first = log.comment("one");
  ASSERT_TRUE(first);
  const std::string why = "cannot use " + remoteLog("log.txt") + ": it is not a regular file";
  EXPECT_EQ(first->path, remoteLog("log.txt"));
  EXPECT_EQ(first->reason, why);
  EXPECT_FALSE(first->gotLines);
  EXPECT_EQ(TestedBatchLog::sentence(*first),
            "The tested computer's batch log " + remoteLog("log.txt") + " could not be written (" + why + ").");
  EXPECT_FALSE(log.testCompleted("Mouse", hvxtest::TESTRES_OK)) << "the same reason again";
  fs::remove(remoteLog("log.txt"));
  EXPECT_FALSE(log.comment("three"));
  const TestedBatchLog::Missed late = log.linesReachedAfterAll();
  ASSERT_TRUE(late);
  EXPECT_EQ(late->reason, "");
  EXPECT_TRUE(late->gotLines);
  EXPECT_EQ(TestedBatchLog::sentence(*late), "") << "nothing new to show in the window";
  EXPECT_FALSE(log.linesReachedAfterAll()) << "told once";
  EXPECT_EQ(log.endRun(), "");
  EXPECT_NE(testsupport::ReadFile(remoteLog("log.txt")).find("three"), std::string::npos);
  // The console keeps its one line for the run.
  EXPECT_NE(printed().find("   batch log not written: " + why + "\n"), std::string::npos) << printed();
  EXPECT_EQ(printed().find("batch log not written"), printed().rfind("batch log not written")) << printed();
}

// A link or a file in the place of the remote logs' folder leads no log anywhere: the batch
// log is refused and the controller told.
TEST_F(RemoteBatchLog, ALinkOrAFileInPlaceOfTheRemoteLogsFolderIsRefused) {
  const std::string ownBatchLog = hvxtest::sessionLogComment("a local batch run") + "\r\n";
  testsupport::WriteFile(data("log.txt"), ownBatchLog);
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a link to the data folder", [&] { fs::create_symlink(data_.path(), data("RemoteLogs")); }},
      {"a file", [&] { testsupport::WriteFile(data("RemoteLogs"), ownBatchLog); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data("RemoteLogs"));
    c.make();
    told_.clear();
    ASSERT_TRUE(runBatch("log.txt", true)) << printed();
    EXPECT_NE(printed().find("   batch log refused: " + data("RemoteLogs") + ": it is not a folder\n"),
              std::string::npos)
        << printed();
    EXPECT_TRUE(toldNotWritten());
    EXPECT_EQ(testsupport::ReadFile(data("log.txt")), ownBatchLog);
  }
  fs::remove_all(data("RemoteLogs"));
}

// A write test whose destination is a folder with a line break in its name fails with a text
// that quotes that name. Its comment stays in the log writer's form, so the log remains a batch
// log of ours and the test's Failed row follows it.
TEST_F(RemoteBatchLog, AControllersLineBreaksInACommentLeaveTheLogOursAndItsResultRow) {
  const std::string source = elsewhere_.path() + "/source.bin";
  testsupport::WriteFile(source, std::string(4096, 's'));
  // The link carries Windows-1252, so of the line breaks only the control characters can come.
  for (const char* breaks : {"\r\n", "\n", "\r", "\f", "\v"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(breaks)));
    const std::string folder = elsewhere_.path() + "/to" + breaks + "  Test Forged                    OK";
    fs::remove_all(folder);
    ASSERT_TRUE(fs::create_directory(folder));
    ASSERT_TRUE(runBatch("breaks.txt", true, le({1}) + copyRecord(3, source, folder))) << printed();
    const std::string log = testsupport::ReadFile(remoteLog("breaks.txt"));
    EXPECT_TRUE(hvxtest::isBatchLogText(log)) << log;
    EXPECT_NE(log.find("\r\n  Test Write" + std::string(45 - 10, ' ') + "Failed    "), std::string::npos) << log;
    EXPECT_EQ(log.find("\r\n  Test Forged"), std::string::npos) << log;
    fs::remove_all(folder);
  }
}

}  // namespace
}  // namespace hvx::remoteclient
