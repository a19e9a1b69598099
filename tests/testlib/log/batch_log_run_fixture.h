#pragma once
// What the tests of a batch log's run share: the record's words, lines as the writer makes them,
// a user's changes, and a fixture with a log folder and a data folder (so a record) of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/unique_fd.h"
#include "runtime/date.h"
#include "testlib/log/log_file.h"
#include "testlib/log/log_lines.h"
#include "tests/support/held_record_lock.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/testlib/log/record_words.h"

namespace hvxtest::logtest {

inline const std::string kUsersLine = "Ask Ben about the fan\r\n";

inline std::string resultLine(const std::string& name) {
  const hvx::DateTime at{2024, 3, 7, 14, 5, 9};
  return sessionLogResultLine(name, "OK", at, at);
}

inline void appendTo(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// A row typed by the user in the log's own form.
inline void typeARow(const std::string& path) {
  const hvx::DateTime at{2024, 3, 8, 9, 0, 0};
  appendTo(path, sessionLogResultLine("Typed by hand", "OK", at, at) + "\r\n\r\n");
}

// One character of a comment changed in place: the size and the time of last modification kept.
inline void editInPlace(const std::string& path) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  const hvx::platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_GE(fd.get(), 0);
  ASSERT_EQ(::pwrite(fd.get(), "X", 1, 8), 1);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::futimens(fd.get(), times), 0);
}

class BatchLogRunTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_.path() + "/" + name; }
  // A log the program wrote in one run: a comment and a result line.
  std::string writeOurs(const std::string& name) {
    const std::string log = path(name);
    BatchLogRun run;
    EXPECT_EQ(run.begin(log, BatchLogUse::kRewrite), std::nullopt);
    EXPECT_TRUE(run.line(sessionLogComment("Core 2 was skipped")));
    EXPECT_TRUE(run.line(resultLine("Memory")));
    run.end();
    return log;
  }
  // Why a re-write of `log` is refused now, judged by a run of its own; nullopt when it empties it.
  static std::optional<std::string> rewriteRefused(const std::string& log) {
    BatchLogRun run;
    const std::optional<BatchLogRefusal> refused = run.begin(log, BatchLogUse::kRewrite);
    return refused ? std::optional<std::string>(refused->why) : std::nullopt;
  }

  hvx::testsupport::TempFolder folder_{"hvx-batch-log-run"};
  hvx::testsupport::TempFolder data_{"hvx-batch-log-run-data"};
  hvx::testsupport::ScopedEnv dataDir_{"HVX_DATA_DIR", data_.path().c_str()};
};

}  // namespace hvxtest::logtest
