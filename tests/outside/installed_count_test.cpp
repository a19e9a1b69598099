// The program's count of installed packages against the package manager's own, both taken
// from one state of the database: a copy of its status file, which the program reads through
// its root and dpkg-query through --admindir. dpkg replaces the status file by renaming a new
// one over it, so a copy read through one descriptor is one state, whatever is installed
// meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "outside/utils/installed_programs.h"
#include "platform/sysroot.h"
#include "platform/unique_fd.h"
#include "tests/support/command.h"
#include "tests/support/package_database.h"
#include "tests/support/temp_folder.h"

namespace hvx::utils {
namespace {

using testsupport::TempFolder;

constexpr const char* kDatabase = "/var/lib/dpkg";
constexpr const char* kDatabaseInRoot = "/var/lib/dpkg";

// The status file of the package database `adminDir`, read through one descriptor: dpkg
// writes a new status file and renames it over the old one, so the file opened holds one state
// to its end, whatever is installed meanwhile. The reason when it cannot be read.
std::optional<std::string> readStatus(const std::string& adminDir, std::string& content) {
  const std::string path = adminDir + "/status";
  const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) return path + " cannot be opened: " + std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return path + " is not a regular file";
  content.clear();
  char buffer[65536];
  ssize_t got = 0;
  while ((got = ::read(fd.get(), buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(got));
  if (got < 0) return path + " cannot be read: " + std::strerror(errno);
  return std::nullopt;
}

// Both counts of one state of the database.
struct Counts {
  size_t program = 0;
  size_t tool = 0;
};

// The states in which dpkg counts a package's files as on the machine: configured, or
// configured and waiting only for triggers. What is wanted of the package (install, hold,
// deinstall) and a reinstallation it needs do not change that.
bool installedState(const std::string& state) {
  return state == "installed" || state == "triggers-pending" || state == "triggers-awaited";
}

// The database at `adminDir` copied into a root of its own, then counted by the program
// (through that root) and by dpkg-query (--admindir): two readers of the same bytes, never two
// moments of the machine. The reason when it cannot be counted.
std::optional<std::string> countOneState(const std::string& adminDir, Counts& counts) {
  const std::string dpkgQuery = testsupport::requireTool("dpkg-query", "dpkg");
  if (dpkgQuery.empty()) return std::string("dpkg-query is not installed");
  std::string status;
  if (auto reason = readStatus(adminDir, status)) return reason;
  TempFolder root("hvx-dpkg-copy");
  const std::string copy = root.path() + kDatabaseInRoot;
  testsupport::WriteFile(copy + "/status", status);
  const testsupport::CommandResult listed =
      testsupport::runCommand({dpkgQuery, "--admindir=" + copy, "-W", "-f=${db:Status-Status} ${Package}\\n"});
  if (!listed.succeeded()) return "dpkg-query failed on a copy of the database: " + listed.output;
  counts.tool = 0;
  std::istringstream lines(listed.output);
  for (std::string line; std::getline(lines, line);) {
    const size_t blank = line.find(' ');
    counts.tool += blank != std::string::npos && installedState(line.substr(0, blank)) ? 1 : 0;
  }
  counts.program = installedPrograms(platform::SysRoot(root.path())).size();
  return std::nullopt;
}

TEST(InstalledPrograms, LiveCountAgreesWithDpkgQuery) {
  Counts counts;
  const auto reason = countOneState(kDatabase, counts);
  ASSERT_FALSE(reason) << *reason;
  if (counts.tool == 0) GTEST_SKIP() << "dpkg-query lists no installed package";
  EXPECT_EQ(counts.program, counts.tool);
}

// A desktop's worth of packages in every state: held packages, ones chosen for removal and ones
// waiting for triggers are installed; half-installed ones and left configuration files are not.
TEST(InstalledPrograms, CountOfEveryStateAgreesWithDpkgQuery) {
  TempFolder database("hvx-dpkg-states");
  testsupport::WriteFile(database.path() + "/status", testsupport::packageStatus(1500));
  Counts counts;
  const auto reason = countOneState(database.path(), counts);
  ASSERT_FALSE(reason) << *reason;
  EXPECT_EQ(counts.tool, 1500u);
  EXPECT_EQ(counts.program, counts.tool);
}

// A process that makes the database at `adminDir` gain and lose one package the way dpkg does:
// it writes "status-new" whole and renames it over "status", again and again, until it is ended
// or `bound` has passed.
class PackageComesAndGoes {
 public:
  PackageComesAndGoes(const std::string& adminDir, const std::string& without, const std::string& with,
                      std::chrono::seconds bound) {
    const std::string fresh = adminDir + "/status-new";
    const std::string status = adminDir + "/status";
    pid_ = ::fork();
    if (pid_ != 0) return;
    // Only system calls from here on: the buffers were made before the fork.
    struct timespec start {}, now {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (unsigned round = 0;; ++round) {
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      if (now.tv_sec - start.tv_sec > bound.count()) ::_exit(0);
      const std::string& text = round % 2 == 0 ? with : without;
      const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) ::_exit(1);
      size_t done = 0;
      while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote <= 0) ::_exit(1);
        done += static_cast<size_t>(wrote);
      }
      ::close(fd);
      if (::rename(fresh.c_str(), status.c_str()) != 0) ::_exit(1);
    }
  }
  ~PackageComesAndGoes() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  bool started() const { return pid_ > 0; }
  PackageComesAndGoes(const PackageComesAndGoes&) = delete;
  PackageComesAndGoes& operator=(const PackageComesAndGoes&) = delete;

 private:
  pid_t pid_ = -1;
};

// A private copy of this machine's database gains and loses a package while the counts are
// taken over and over: each time both views are of one state, and both states are seen.
TEST(InstalledPrograms, CountsAgreeWhileAPackageIsInstalledAndRemoved) {
  std::string base;
  if (testsupport::requireTool("dpkg-query", "dpkg").empty()) return;
  if (const auto reason = readStatus(kDatabase, base)) FAIL() << *reason;
  while (!base.empty() && base.back() == '\n') base.pop_back();
  const std::string without = base + "\n";
  const std::string with = base +
                           "\n\nPackage: hvx-comes-and-goes\nStatus: install ok installed\nPriority: optional\n"
                           "Section: misc\nMaintainer: Halvex tests <tests@example.org>\nArchitecture: all\n"
                           "Version: 1.0\nDescription: a package installed and removed again and again\n";
  TempFolder database("hvx-dpkg-private");
  testsupport::WriteFile(database.path() + "/status", without);

  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  PackageComesAndGoes installer(database.path(), without, with, std::chrono::seconds(180));
  ASSERT_TRUE(installer.started()) << std::strerror(errno);
  std::set<size_t> seen;
  int checks = 0;
  int disagreements = 0;
  while ((checks < 40 || seen.size() < 2) && std::chrono::steady_clock::now() < giveUp) {
    Counts counts;
    const auto reason = countOneState(database.path(), counts);
    ASSERT_FALSE(reason) << *reason;
    ++checks;
    if (counts.program != counts.tool) ++disagreements;
    seen.insert(counts.tool);
  }
  EXPECT_EQ(disagreements, 0) << "of " << checks << " counts";
  EXPECT_EQ(seen.size(), 2u) << "the package never came or went while " << checks << " counts were taken";
}

}  // namespace
}  // namespace hvx::utils
