// Real HalvexDesk programs (offscreen, each its own process) on one data folder: the first
// keeps its session log; a second and a third are told why and end without touching it; once
// the first is gone, even killed, the next one starts as usual.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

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

// One HalvexDesk on the data folder, with settings of its own that skip the start-up wizard.
class Desk {
 public:
  Desk(const std::string& dataFolder, const std::string& configFolder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HVX_DATA_DIR", QString::fromStdString(dataFolder));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(configFolder));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The program's web engine trips these two checks of a sanitized build (see the test main).
    environment.insert("ASAN_OPTIONS", "new_delete_type_mismatch=0:detect_leaks=0");
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QString::fromStdString(std::string(std::getenv("HVX_BIN_DIR")) + "/HalvexDesk"), {});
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

  // A second and a third program on the same folder, both at once.
  const std::string told = "Another HalvexDesk is already running with the data folder " + data.path() +
                           ". Only one can keep its session log; this one ends now.";
  {
    Desk second(data.path(), config.path());
    Desk third(data.path(), config.path());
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

  // Killed, the first program lets the folder go: the next start keeps its log, results and all,
  // as the previous one.
  first.kill();
  Desk next(data.path(), config.path());
  ASSERT_TRUE(next.started());
  EXPECT_TRUE(waitFor([&] { return ReadFile(previous) == firstLog.content; })) << next.output();
  EXPECT_EQ(next.output().find(told), std::string::npos);
  EXPECT_TRUE(waitFor([&] { return ReadFile(log).rfind("Test Log   ", 0) == 0; }));
}

}  // namespace
}  // namespace hvx::desk
