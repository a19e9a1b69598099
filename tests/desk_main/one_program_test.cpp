// Real HalvexDesk programs (offscreen, each its own process) on one data folder: the first
// keeps its session log; a second and a third are told why and end without touching it, also
// where the lock file cannot be opened, on every kind of file system; once the first is gone,
// even killed, the next one starts as usual.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desk/main/data_folder_lock.h"
#include "desk/main/session_log.h"
#include "tests/support/command.h"
#include "tests/support/folder_listing.h"
#include "tests/support/program_as_user.h"
#include "tests/support/scratch_mount.h"
#include "tests/support/temp_folder.h"

namespace hvx::desk {
namespace {

using testsupport::kNobody;
using testsupport::ProgramAsUser;
using testsupport::ReadFile;
using testsupport::Place;
using testsupport::ScratchMount;
using testsupport::everyPlace;
using testsupport::placeName;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Generous: the programs start under the sanitizers on a shared machine.
constexpr auto kBound = std::chrono::seconds(120);

std::string programPath() { return std::string(std::getenv("HVX_BIN_DIR")) + "/HalvexDesk"; }

// How a program is started: the command, the program last after whatever runs it as another
// user, and that user's home folder.
struct Launch {
  std::vector<std::string> command{programPath()};
  std::string home;             // empty: this process's user and environment
  bool privateUmask = false;    // started with umask 077, as programs run by root often are
};

// One HalvexDesk on the data folder, with settings of its own that skip the start-up wizard.
// Whatever it printed is shown when the test has failed by the time it goes.
class Desk {
 public:
  Desk(std::string name, const std::string& dataFolder, const std::string& configFolder, const Launch& launch = {})
      : name_(std::move(name)) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HVX_DATA_DIR", QString::fromStdString(dataFolder));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(configFolder));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The program's web engine trips these two checks of a sanitized build (see the test main).
    environment.insert("ASAN_OPTIONS", "new_delete_type_mismatch=0:detect_leaks=0");
    if (!launch.home.empty()) {
      environment.insert("HOME", QString::fromStdString(launch.home));
      environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(launch.home + "/run"));
      environment.remove("XDG_DATA_HOME");
      environment.remove("XDG_CACHE_HOME");
    }
    QStringList arguments;
    for (size_t i = 1; i < launch.command.size(); ++i) arguments << QString::fromStdString(launch.command[i]);
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // A program of a test that dies goes with it; what runs it as another user or in a
    // namespace of its own passes that on.
    process_.setChildProcessModifier([privateUmask = launch.privateUmask] {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (privateUmask) ::umask(077);
    });
    process_.start(QString::fromStdString(launch.command.front()), arguments);
  }
  ~Desk() {
    kill();
    if (::testing::Test::HasFailure()) {
      std::fprintf(stderr, "---- what the %s program printed ----\n%s\n---- end ----\n", name_.c_str(), output_.c_str());
    }
  }

  bool started() { return process_.waitForStarted(30000); }
  bool running() {
    process_.waitForFinished(0);
    collect();
    return process_.state() == QProcess::Running;
  }
  // Whether it has written `text` by now, after a short look for more; false as well when it
  // has ended without.
  bool hasSaid(const std::string& text) {
    if (process_.state() != QProcess::NotRunning) process_.waitForReadyRead(20);
    collect();
    return output_.find(text) != std::string::npos;
  }
  // Everything it has printed so far.
  const std::string& output() {
    collect();
    return output_;
  }
  void kill() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(30000);
    }
    collect();
  }

 private:
  void collect() { output_ += process_.readAll().toStdString(); }
  std::string name_;
  QProcess process_;
  std::string output_;
};

// Waits until `happened`, or until `desk` has ended without it.
bool waitFor(Desk& desk, const std::function<bool()>& happened) {
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (!happened()) {
    if (!desk.running()) return happened();
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

struct FileState {
  std::string content;
  ino_t inode = 0;
  mode_t mode = 0;
  bool operator==(const FileState&) const = default;
};

FileState stateOf(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  return {ReadFile(path), info.st_ino, info.st_mode};
}

// Names in the folder that only moving a file aside makes.
std::vector<std::string> movedAside(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".bad-") != std::string::npos) names.push_back(name);
  }
  return names;
}

const std::string kWizardOff = "[Settings]\nStartupWizard=0\nStartupTips=false\n";

std::string earlierRun() { return sessionLogHeader(DateTime{2026, 12, 12, 9, 0, 0}) + "Earlier run's result\r\n"; }

// The first program has kept the earlier run's log as the previous one and started its own.
bool firstLogStarted(const std::string& log) {
  const std::string now = ReadFile(log);
  return now.rfind("Test Log   ", 0) == 0 && now != earlierRun() && ReadFile(previousSessionLogPath(log)) == earlierRun();
}

// A second and a third program on the first one's folder, both at once, say `told` and end;
// the first one's session log and the previous one stay where they were, as they were
// (`firstLog`, `firstPrevious`), the first one runs on, and nothing else in the folder changes
// either: its hard-disk dump, and every other name, byte for byte, inode and time.
void expectTheOthersToEndLeavingTheLogsAlone(const std::string& data, const std::string& config, const Launch& second,
                                             const Launch& third, Desk& first, const FileState& firstLog,
                                             const FileState& firstPrevious, const std::string& told) {
  const std::string log = data + "/" + kSessionLogFileName;
  const std::string previous = previousSessionLogPath(log);
  // The first program's dump, as its snapshot window leaves it.
  const std::string dump = data + "/" + gstrHddXmlFile;
  if (!std::filesystem::exists(std::filesystem::symlink_status(dump))) WriteFile(dump, "<HARDDISKS></HARDDISKS>\r\n");
  const testsupport::FolderListing folderBefore = testsupport::listFolder(data);
  std::string theyPrinted;
  {
    Desk other("second", data, config, second), another("third", data, config, third);
    ASSERT_TRUE(other.started());
    ASSERT_TRUE(another.started());
    // Both at once, until each has said it or ended, or until something in the folder has
    // changed (waiting longer shows nothing more then).
    const std::vector<std::string> asideBefore = movedAside(data);
    const auto untouched = [&] {
      return stateOf(log) == firstLog && stateOf(previous) == firstPrevious && movedAside(data) == asideBefore;
    };
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < deadline && untouched()) {
      const bool otherDone = other.hasSaid(told) || !other.running();
      const bool anotherDone = another.hasSaid(told) || !another.running();
      if (otherDone && anotherDone) break;
    }
    EXPECT_TRUE(other.hasSaid(told)) << "the second program printed:\n" << other.output();
    EXPECT_TRUE(another.hasSaid(told)) << "the third program printed:\n" << another.output();
    theyPrinted = "the second program printed:\n" + other.output() + "\nthe third:\n" + another.output();
    EXPECT_EQ(stateOf(log), firstLog) << "the first program's log is where it was, as it was\n" << theyPrinted;
    EXPECT_EQ(stateOf(previous), firstPrevious) << theyPrinted;
    // They wait only for the user to read the box; they are ended here.
  }
  EXPECT_EQ(stateOf(log), firstLog) << theyPrinted;
  EXPECT_EQ(stateOf(previous), firstPrevious) << theyPrinted;
  const testsupport::FolderListing folderAfter = testsupport::listFolder(data);
  EXPECT_EQ(folderAfter, folderBefore) << "before:\n" << testsupport::describe(folderBefore) << "after:\n"
                                       << testsupport::describe(folderAfter) << theyPrinted;
  EXPECT_TRUE(first.running()) << first.output();
}

std::string told(const std::string& data) { return anotherProgramRunningText(data); }

TEST(OneProgramPerDataFolder, TheFirstKeepsItsLogAndTheOthersEndWithoutTouchingIt) {
  static int argc = 1;
  static char name[] = "desk_main_one_program";
  static char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  TempFolder data("hvx-one-program-data");
  TempFolder config("hvx-one-program-config");
  WriteFile(config.path() + "/Halvex/HalvexDesk.ini", kWizardOff);
  const std::string log = data.path() + "/" + kSessionLogFileName;
  const std::string previous = previousSessionLogPath(log);
  WriteFile(log, earlierRun());

  // The first program keeps the earlier run's log as the previous one and starts its own.
  Desk first("first", data.path(), config.path());
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(waitFor(first, [&] { return firstLogStarted(log); }))
      << "the first program did not start its log:\n" << first.output();
  // Its results as a batch run appends them.
  { std::ofstream(log, std::ios::app | std::ios::binary) << "First program's result 12:19:35\r\n"; }
  const FileState firstLog = stateOf(log);
  const FileState firstPrevious = stateOf(previous);

  expectTheOthersToEndLeavingTheLogsAlone(data.path(), config.path(), {}, {}, first, firstLog, firstPrevious,
                                          told(data.path()));

  // Killed, the first program lets the folder go: the next start keeps its log, results and all,
  // as the previous one.
  first.kill();
  Desk next("next", data.path(), config.path());
  ASSERT_TRUE(next.started());
  EXPECT_TRUE(waitFor(next, [&] { return ReadFile(previous) == firstLog.content; })) << next.output();
  EXPECT_EQ(next.output().find(anotherProgramRunningText(data.path())), std::string::npos);
  EXPECT_TRUE(waitFor(next, [&] { return ReadFile(log).rfind("Test Log   ", 0) == 0; })) << next.output();
}

// The folders the programs use become theirs when they run as another user.
void handOver(const std::vector<std::string>& folders) {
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
// where they were, as they were. As root the programs run as "nobody" (whom a mode of 000
// stops), from where that user can reach them.
TEST(OneProgramPerDataFolder, ALockFileThatCannotBeOpenedStillKeepsTheFirstOnesResults) {
  static int argc = 1;
  static char name[] = "desk_main_one_program";
  static char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  const bool root = ::geteuid() == 0;
  std::optional<ProgramAsUser> nobody;
  if (root) {
    nobody.emplace(programPath());
    if (!nobody->usable()) GTEST_SKIP() << nobody->reason();
  }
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
    Launch launch;
    if (nobody) launch = {nobody->command(), home.path()};
    ASSERT_EQ(::mkdir((home.path() + "/run").c_str(), 0700), 0);
    WriteFile(config.path() + "/Halvex/HalvexDesk.ini", kWizardOff);
    const std::string log = data.path() + "/" + kSessionLogFileName;
    const std::string previous = previousSessionLogPath(log);
    const std::string lock = data.path() + "/" + kDataFolderLockFileName;
    WriteFile(log, earlierRun());
    if (c.beforeTheFirst) WriteFile(lock, "");
    if (nobody) handOver({data.path(), config.path(), home.path()});
    if (c.beforeTheFirst) {
      ASSERT_EQ(::chmod(lock.c_str(), 0), 0);
    }
    const auto lockMovedAside = [&] { return !movedAside(data.path()).empty(); };
    const auto logStarted = [&] { return firstLogStarted(log); };

    Desk first("first", data.path(), config.path(), launch);
    ASSERT_TRUE(first.started());
    if (c.beforeTheFirst) {
      // The first program moves the unopenable file aside, takes a fresh lock and tells the
      // user; its box stays up here, before it has touched its log.
      ASSERT_TRUE(waitFor(first, [&] { return lockMovedAside() || logStarted(); })) << first.output();
      ASSERT_TRUE(lockMovedAside()) << "the first program runs without its lock:\n" << first.output();
    } else {
      ASSERT_TRUE(waitFor(first, logStarted)) << "the first program did not start its log:\n" << first.output();
      { std::ofstream(log, std::ios::app | std::ios::binary) << "First program's result 12:19:35\r\n"; }
      ASSERT_EQ(::chmod(lock.c_str(), 0), 0);
    }
    expectTheOthersToEndLeavingTheLogsAlone(data.path(), config.path(), launch, launch, first, stateOf(log),
                                            stateOf(previous), told(data.path()));
  }
}

class HeldLockOnEveryFileSystem : public ::testing::TestWithParam<Place> {};

// The first program, run by root with umask 077, holds a lock file that only root may open
// (one left so by an earlier run as root). A second program of an ordinary user, and a third
// that runs in a PID namespace of its own, cannot open it: neither can tell whether it is
// held, so both say so and end, and nothing in the folder is moved or rotated, on every file
// system (btrfs reports other device numbers than the system's lock table names; the third
// sees no holder in that table at all).
TEST_P(HeldLockOnEveryFileSystem, ALockAnotherUserCannotOpenIsNeverMovedAsideNorItsLogRotated) {
  static int argc = 1;
  static char name[] = "desk_main_one_program";
  static char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  if (::geteuid() != 0) GTEST_SKIP() << "the first program must be root's, and the others another user's";
  std::optional<ScratchMount> mount;
  std::optional<TempFolder> temporary;
  std::string data;
  if (GetParam().mount) {
    mount.emplace(*GetParam().mount);
    if (!mount->available()) GTEST_SKIP() << mount->reason();
    data = mount->path();
  } else {
    temporary.emplace("hvx-one-program-data");
    data = temporary->path();
    ASSERT_EQ(::chmod(data.c_str(), 0777), 0);
  }
  ProgramAsUser nobody(programPath());
  if (!nobody.usable()) GTEST_SKIP() << nobody.reason();
  const std::string unshare = testsupport::requireTool("unshare", "util-linux");
  if (unshare.empty()) return;
  std::vector<std::string> ownPidNamespace = {unshare, "--pid", "--mount-proc", "--kill-child", "--"};
  const std::vector<std::string> asNobody = nobody.command();
  ownPidNamespace.insert(ownPidNamespace.end(), asNobody.begin(), asNobody.end());
  if (!testsupport::runCommand({unshare, "--pid", "--mount-proc", "--kill-child", "--", "/bin/true"})
                             .succeeded()) {
    GTEST_SKIP() << "no program can be run in a PID namespace of its own here";
  }

  TempFolder config("hvx-one-program-config");
  TempFolder home("hvx-one-program-home");
  ASSERT_EQ(::mkdir((home.path() + "/run").c_str(), 0700), 0);
  WriteFile(config.path() + "/Halvex/HalvexDesk.ini", kWizardOff);
  handOver({config.path(), home.path()});
  const std::string log = data + "/" + kSessionLogFileName;
  const std::string previous = previousSessionLogPath(log);
  const std::string lock = data + "/" + kDataFolderLockFileName;
  WriteFile(log, earlierRun());
  WriteFile(lock, "");
  ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);

  Launch asRoot;
  asRoot.privateUmask = true;
  Desk first("first", data, config.path(), asRoot);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(waitFor(first, [&] { return firstLogStarted(log); }))
      << "the first program did not start its log:\n" << first.output();
  { std::ofstream(log, std::ios::app | std::ios::binary) << "First program's result 12:19:35\r\n"; }
  const FileState lockBefore = stateOf(lock);

  expectTheOthersToEndLeavingTheLogsAlone(data, config.path(), {asNobody, home.path()},
                                          {ownPidNamespace, home.path()}, first, stateOf(log), stateOf(previous),
                                          mayBeRunningText(data, lock + " cannot be opened (Permission denied)"));
  EXPECT_EQ(stateOf(lock), lockBefore) << "the first program's lock is where it was";
  EXPECT_EQ(movedAside(data), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Places, HeldLockOnEveryFileSystem, everyPlace(), placeName);

}  // namespace
}  // namespace hvx::desk
