// Real HalvexDesk programs (offscreen, each its own process) on one data folder: the first
// keeps its session log; a second and a third are told why and end without touching it, also
// where the lock file cannot be opened; once the first is gone, even killed, the next one
// starts as usual.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desk/main/data_folder_lock.h"
#include "desk/main/session_log.h"
#include "tests/support/temp_folder.h"

namespace hvx::desk {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Generous: the programs start under the sanitizers on a shared machine.
constexpr auto kBound = std::chrono::seconds(120);

bool waitFor(const std::function<bool()>& happened) {
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (!happened()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Who the programs run as: this process's user, or, when this runs as root (whom a mode of 000
// does not stop), "nobody" through setpriv, with a home folder of its own.
struct ProgramUser {
  std::string setpriv;   // empty: this process's user
  std::string home;
};
constexpr uid_t kNobody = 65534;

// One HalvexDesk on the data folder, with settings of its own that skip the start-up wizard.
class Desk {
 public:
  Desk(const std::string& dataFolder, const std::string& configFolder, const ProgramUser& user = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HVX_DATA_DIR", QString::fromStdString(dataFolder));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(configFolder));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The program's web engine trips these two checks of a sanitized build (see the test main).
    environment.insert("ASAN_OPTIONS", "new_delete_type_mismatch=0:detect_leaks=0");
    const QString program = QString::fromStdString(std::string(std::getenv("HVX_BIN_DIR")) + "/HalvexDesk");
    QStringList arguments;
    if (!user.setpriv.empty()) {
      environment.insert("HOME", QString::fromStdString(user.home));
      environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(user.home + "/run"));
      environment.remove("XDG_DATA_HOME");
      environment.remove("XDG_CACHE_HOME");
      arguments = {"--reuid=" + QString::number(kNobody), "--regid=" + QString::number(kNobody), "--clear-groups", "--",
                   program};
    }
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(user.setpriv.empty() ? program : QString::fromStdString(user.setpriv), arguments);
  }
  ~Desk() { kill(); }

  bool started() { return process_.waitForStarted(30000); }
  bool running() const { return process_.state() == QProcess::Running; }
  // Waits until the program has written `text`, or has ended.
  bool said(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!process_.waitForReadyRead(200) && process_.state() == QProcess::NotRunning) {
        output_ += process_.readAll().toStdString();
        return output_.find(text) != std::string::npos;
      }
      output_ += process_.readAll().toStdString();
    }
    return true;
  }
  const std::string& output() const { return output_; }
  void kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(30000);
  }

 private:
  QProcess process_;
  std::string output_;
};

struct FileState {
  std::string content;
  ino_t inode = 0;
  bool operator==(const FileState&) const = default;
};

FileState stateOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {ReadFile(path), info.st_ino};
}

// A second and a third program on the first one's folder, both at once, are told why and end;
// the first one's session log and the previous one stay where they were, as they were
// (`firstLog`, `firstPrevious`), and the first one runs on.
void expectTheOthersToEndLeavingTheLogsAlone(const std::string& data, const std::string& config, const ProgramUser& user,
                                             Desk& first, const FileState& firstLog, const FileState& firstPrevious) {
  const std::string log = data + "/" + kSessionLogFileName;
  const std::string previous = previousSessionLogPath(log);
  const std::string told = "Another HalvexDesk is already running with the data folder " + data +
                           ". Only one can keep its session log; this one ends now.";
  {
    Desk second(data, config, user);
    Desk third(data, config, user);
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(third.started());
    EXPECT_TRUE(second.said(told)) << second.output();
    EXPECT_TRUE(third.said(told)) << third.output();
    EXPECT_EQ(stateOf(log), firstLog) << "the first program's log is where it was, as it was";
    EXPECT_EQ(stateOf(previous), firstPrevious);
    // They wait only for the user to read the box; they are ended here.
  }
  EXPECT_EQ(stateOf(log), firstLog);
  EXPECT_EQ(stateOf(previous), firstPrevious);
  EXPECT_TRUE(first.running()) << first.output();
}

TEST(OneProgramPerDataFolder, TheFirstKeepsItsLogAndTheOthersEndWithoutTouchingIt) {
  static int argc = 1;
  static char name[] = "desk_main_one_program";
  static char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  TempFolder data("hvx-one-program-data");
  TempFolder config("hvx-one-program-config");
  WriteFile(config.path() + "/Halvex/HalvexDesk.ini", "[Settings]\nStartupWizard=0\nStartupTips=false\n");
  const std::string log = data.path() + "/" + kSessionLogFileName;
  const std::string previous = previousSessionLogPath(log);
  const std::string earlierRun = sessionLogHeader(DateTime{2026, 12, 12, 9, 0, 0}) + "Earlier run's result\r\n";
  WriteFile(log, earlierRun);

  // The first program keeps the earlier run's log as the previous one and starts its own.
  Desk first(data.path(), config.path());
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(waitFor([&] {
    return ReadFile(previous) == earlierRun && ReadFile(log).rfind("Test Log   ", 0) == 0 && ReadFile(log) != earlierRun;
  })) << "the first program did not start its log:\n" << first.output();
  // Its results as a batch run appends them.
  { std::ofstream(log, std::ios::app | std::ios::binary) << "First program's result 12:19:35\r\n"; }
  const FileState firstLog = stateOf(log);
  const FileState firstPrevious = stateOf(previous);

  expectTheOthersToEndLeavingTheLogsAlone(data.path(), config.path(), {}, first, firstLog, firstPrevious);

  // Killed, the first program lets the folder go: the next start keeps its log, results and all,
  // as the previous one.
  first.kill();
  Desk next(data.path(), config.path());
  ASSERT_TRUE(next.started());
  EXPECT_TRUE(waitFor([&] { return ReadFile(previous) == firstLog.content; })) << next.output();
  EXPECT_EQ(next.output().find(anotherProgramRunningText(data.path())), std::string::npos);
  EXPECT_TRUE(waitFor([&] { return ReadFile(log).rfind("Test Log   ", 0) == 0; }));
}

// The user the programs of the next test run as; nullopt, with the reason in `why`, when none
// that a mode of 000 stops can be had.
std::optional<ProgramUser> programUser(const std::string& home, std::string& why) {
  if (::geteuid() != 0) return ProgramUser{};
  ProgramUser user{QStandardPaths::findExecutable("setpriv").toStdString(), home};
  if (user.setpriv.empty()) {
    why = "running as root, and setpriv, to run the programs as another user, is missing";
    return std::nullopt;
  }
  const int tried = QProcess::execute(QString::fromStdString(user.setpriv),
                                      {"--reuid=" + QString::number(kNobody), "--regid=" + QString::number(kNobody),
                                       "--clear-groups", "--", "true"});
  if (tried != 0) {
    why = "running as root, and setpriv cannot run programs as another user here";
    return std::nullopt;
  }
  return user;
}

// The folders the programs use become theirs when they run as another user.
void handOver(const ProgramUser& user, const std::vector<std::string>& folders) {
  if (user.setpriv.empty()) return;
  namespace fs = std::filesystem;
  for (const std::string& folder : folders) {
    ASSERT_EQ(::lchown(folder.c_str(), kNobody, kNobody), 0) << folder;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    }
  }
}

// A lock file the programs' user cannot open, there before the first program starts or made
// so while it runs, still keeps one program on the folder: the first one holds a lock (a fresh
// file, the unopenable one moved aside, or the one it had), and a second and a third one are
// told and end, leaving the first one's session log, results and all, and the previous one
// where they were, as they were.
TEST(OneProgramPerDataFolder, ALockFileThatCannotBeOpenedStillKeepsTheFirstOnesResults) {
  static int argc = 1;
  static char name[] = "desk_main_one_program";
  static char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  const struct {
    const char* what;
    bool beforeTheFirst;
  } cases[] = {{"unopenable before the first program starts", true},
               {"made unopenable while the first program runs", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder data("hvx-one-program-data");
    TempFolder config("hvx-one-program-config");
    TempFolder home("hvx-one-program-home");
    std::string why;
    const std::optional<ProgramUser> user = programUser(home.path(), why);
    if (!user) GTEST_SKIP() << why;
    ASSERT_EQ(::mkdir((home.path() + "/run").c_str(), 0700), 0);
    WriteFile(config.path() + "/Halvex/HalvexDesk.ini", "[Settings]\nStartupWizard=0\nStartupTips=false\n");
    const std::string log = data.path() + "/" + kSessionLogFileName;
    const std::string previous = previousSessionLogPath(log);
    const std::string lock = data.path() + "/HalvexDesk.lock";
    const std::string earlierRun = sessionLogHeader(DateTime{2026, 12, 12, 9, 0, 0}) + "Earlier run's result\r\n";
    WriteFile(log, earlierRun);
    if (c.beforeTheFirst) WriteFile(lock, "");
    handOver(*user, {data.path(), config.path(), home.path()});
    if (c.beforeTheFirst) {
      ASSERT_EQ(::chmod(lock.c_str(), 0), 0);
    }
    const auto lockMovedAside = [&] {
      for (const std::string& entry : data.entries()) {
        if (entry.rfind("HalvexDesk.lock.bad-", 0) == 0) return true;
      }
      return false;
    };
    const auto logStarted = [&] { return ReadFile(log).rfind("Test Log   ", 0) == 0 && ReadFile(log) != earlierRun; };

    Desk first(data.path(), config.path(), *user);
    ASSERT_TRUE(first.started());
    if (c.beforeTheFirst) {
      // The first program moves the unopenable file aside, takes a fresh lock and tells the
      // user; its box stays up here, before it has touched its log.
      ASSERT_TRUE(waitFor([&] { return lockMovedAside() || logStarted(); })) << first.output();
      ASSERT_TRUE(lockMovedAside()) << "the first program runs without its lock:\n" << first.output();
    } else {
      ASSERT_TRUE(waitFor(logStarted)) << "the first program did not start its log:\n" << first.output();
      { std::ofstream(log, std::ios::app | std::ios::binary) << "First program's result 12:19:35\r\n"; }
      ASSERT_EQ(::chmod(lock.c_str(), 0), 0);
    }
    expectTheOthersToEndLeavingTheLogsAlone(data.path(), config.path(), *user, first, stateOf(log), stateOf(previous));
  }
}

}  // namespace
}  // namespace hvx::desk
