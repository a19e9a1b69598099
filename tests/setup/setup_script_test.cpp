// scripts/setup.sh beside another install that holds the package manager: it waits, says so
// once, and installs when the holder is done; any other failure of apt ends it at once. Its
// wait's bound as a user writes a time, and the package list it is given (the benchmarks' own).
// apt-get, apt-config, dpkg-query and sudo are stand-ins on PATH; apt's lock files are files of
// the test's own folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/temp_folder.h"

namespace hvx::testsupport {
namespace {

constexpr const char* kNotice = "The package manager is in use";

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A copy of the script with a one-package list, stand-ins for the package tools, and apt's
// lock files. The stand-in apt-get writes down each call and answers as `answers` says, one
// line per call ("ok" once they run out): "busy" as apt does when another process holds its
// lock, "missing" as apt does for a package no source has, "warning" a success with a warning.
// While the file `held` exists it answers "busy", naming the process the test says holds the lock.
class SetupScript {
 public:
  SetupScript() {
    const std::string root = folder_.path();
    std::filesystem::create_directories(root + "/scripts");
    std::filesystem::copy_file(HVX_SETUP_SCRIPT, script());
    WriteFile(root + "/scripts/packages.txt", "# what the program needs\ntiny-pkg\n");
    for (const char* lock : {"dpkg/lock-frontend", "dpkg/lock", "lists/lock", "archives/lock"})
      WriteFile(root + "/" + lock, "");
    tool("dpkg-query", "exit 1\n");  // nothing is installed
    tool("sudo", "exec \"$@\"\n");
    tool("apt-config", "echo \"status='" + root + "/dpkg/status'\"\necho \"lists='" + root +
                           "/lists/'\"\necho \"archives='" + root + "/archives/'\"\n");
    tool("apt-get",
         "echo \"$*\" >> '" + root + "/calls'\n"
         "answer=$(sed -n \"$(wc -l < '" + root + "/calls')p\" '" + root + "/answers' 2>/dev/null)\n"
         "holder='4242 (apt-get)'\n"
         "[[ -e '" + root + "/held' ]] && { answer=busy; holder=$(cat '" + root + "/held'); }\n"
         "lock='" + root + "/dpkg/lock-frontend'\n"
         "why=\"E: Unable to acquire the dpkg frontend lock ($lock), is another process using it?\"\n"
         "[[ $1 == update ]] && { lock='" + root + "/lists/lock'; why=\"E: Unable to lock directory ${lock%lock}\"; }\n"
         "case \"$answer\" in\n"
         "  busy) echo \"E: Could not get lock $lock. It is held by process $holder\" >&2\n"
         "        echo \"$why\" >&2; exit 100;;\n"
         "  missing) echo 'Reading package lists...'\n"
         "           echo 'E: Unable to locate package tiny-pkg' >&2; exit 100;;\n"
         "  warning) echo 'W: Some index files failed to download.' >&2;;\n"
         "esac\n"
         "echo \"apt-get $1 done\"\n");
  }

  std::string path(const std::string& name) const { return folder_.path() + "/" + name; }
  std::string script() const { return path("scripts/setup.sh"); }
  void answer(const std::vector<std::string>& answers) {
    std::string lines;
    for (const std::string& a : answers) lines += a + "\n";
    WriteFile(path("answers"), lines);
  }
  // PATH with the stand-ins first, and the script's wait: its bound and a short look interval.
  std::vector<std::string> environment(const std::string& wait, const std::string& poll = "0.02") const {
    return {"PATH=" + folder_.path() + "/bin:" + std::getenv("PATH"), "HVX_APT_LOCK_WAIT=" + wait,
            "HVX_APT_LOCK_POLL=" + poll};
  }
  std::vector<std::string> environment(int waitSeconds) const { return environment(std::to_string(waitSeconds)); }
  // Runs `command` (the script and its arguments, or another script) in that environment.
  CommandResult run(const std::vector<std::string>& environment, const std::vector<std::string>& command) const {
    std::vector<std::string> argv = {"env"};
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.push_back("bash");
    argv.insert(argv.end(), command.begin(), command.end());
    return runCommand(argv);
  }
  std::vector<std::string> calls() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path("calls")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  void tool(const std::string& name, const std::string& body) {
    const std::string file = folder_.path() + "/bin/" + name;
    WriteFile(file, "#!/bin/bash\n" + body);
    ::chmod(file.c_str(), 0755);
  }
  TempFolder folder_{"hvx-setup"};
};

const std::string kInstall = "install -y --no-install-recommends tiny-pkg";

// Whether the kernel's lock table names a lock this process holds on `file` as the script reads
// it: by the device the mount table gives the file's file system, and the file's inode. Where it
// does not (a file system that lists its locks under another device), the script has only apt's
// own answers to go by.
bool lockTableNames(const std::string& file) {
  const CommandResult mount = runCommand({"findmnt", "-n", "-o", "MAJ:MIN", "-T", file});
  unsigned major = 0, minor = 0;
  struct stat st = {};
  if (mount.exitCode != 0 || std::sscanf(mount.output.c_str(), " %u:%u", &major, &minor) != 2 ||
      ::stat(file.c_str(), &st) != 0)
    return false;
  char id[64];
  std::snprintf(id, sizeof id, " %02x:%02x:%llu ", major, minor, static_cast<unsigned long long>(st.st_ino));
  const std::string pid = " " + std::to_string(::getpid()) + " ";
  std::istringstream table(ReadFile("/proc/locks"));
  for (std::string line; std::getline(table, line);) {
    line += " ";
    if (line.find(pid) != std::string::npos && line.find(id) != std::string::npos) return true;
  }
  return false;
}

TEST(SetupScript, WaitsWhileAnotherProcessHoldsTheLockAndSaysOnceForWhom) {
  SetupScript setup;
  // The lock as apt takes it: the file opened for writing, a write lock on the whole of it.
  const std::string lockFile = setup.path("dpkg/lock-frontend");
  const int lock = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(lock, F_SETLK, &whole), 0);
  if (!lockTableNames(lockFile)) {
    ::close(lock);
    GTEST_SKIP() << "the kernel's lock table does not name this lock by the device the mount table gives "
                 << lockFile << "'s file system";
  }
  WriteFile(setup.path("held"), std::to_string(::getpid()) + " (setup_script_t)");

  std::string command = "env";
  for (const std::string& variable : setup.environment(120)) command += " '" + variable + "'";
  command += " bash '" + setup.script() + "' 2>&1";
  FILE* run = ::popen(command.c_str(), "r");
  ASSERT_NE(run, nullptr);
  std::string output;
  char line[4096];
  while (std::fgets(line, sizeof line, run) != nullptr) {
    output += line;
    if (output.find(kNotice) != std::string::npos) break;
  }
  // What it said while the lock was held; then the holder lets go.
  const std::string whileHeld = output;
  const std::vector<std::string> callsWhileHeld = setup.calls();
  std::filesystem::remove(setup.path("held"));
  ::close(lock);
  while (std::fgets(line, sizeof line, run) != nullptr) output += line;
  const int status = ::pclose(run);

  EXPECT_NE(whileHeld.find("in use: process " + std::to_string(::getpid()) + " ("), std::string::npos) << whileHeld;
  EXPECT_NE(whileHeld.find("holding " + lockFile + "."), std::string::npos) << whileHeld;
  EXPECT_EQ(callsWhileHeld, std::vector<std::string>{}) << "apt was tried while the lock was held";
  EXPECT_EQ(occurrences(output, kNotice), 1u) << output;
  EXPECT_EQ(setup.calls(), (std::vector<std::string>{"update", kInstall})) << output;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
}

// apt's own answers when the lock table shows no holder: apt is the judge of its locks.
TEST(SetupScript, AptsAnswersDecideBetweenWaitingAndEnding) {
  const struct {
    const char* what;
    std::vector<std::string> answers;
    int waitSeconds;
    int exitCode;
    std::vector<std::string> calls;
    std::vector<std::string> said;
    size_t notices;
  } cases[] = {
      {"busy twice, then free", {"busy", "busy"}, 600, 0, {"update", "update", "update", kInstall},
       {"in use: apt says: Could not get lock ", "/lists/lock. It is held by process 4242 (apt-get)"}, 1},
      {"a package no source has", {"ok", "missing"}, 600, 100, {"update", kInstall},
       {"E: Unable to locate package tiny-pkg"}, 0},
      {"busy past the bound", {"busy", "busy"}, 0, 1, {"update"},
       {"Gave up after 0 s: the package manager is still in use: apt says: Could not get lock ",
        "It is held by process 4242 (apt-get).", "Nothing was installed."}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetupScript setup;
    setup.answer(c.answers);
    const CommandResult result = setup.run(setup.environment(c.waitSeconds), {setup.script()});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    EXPECT_EQ(setup.calls(), c.calls) << result.output;
    for (const std::string& words : c.said) EXPECT_NE(result.output.find(words), std::string::npos) << words << "\n" << result.output;
    EXPECT_EQ(occurrences(result.output, kNotice), c.notices) << result.output;
  }
}

// A holder apt names but the lock table does not show (another PID namespace): one notice, apt's
// own lines once, then quiet tries until apt succeeds, the bound, or another failure, whose words
// are apt's and shown.
TEST(SetupScript, AWaitOnAHolderHiddenFromTheLockTableIsToldOnce) {
  const std::vector<std::string> busy(6, "busy");
  const std::vector<std::string> updates(7, "update");
  const struct {
    const char* what;
    std::vector<std::string> answers;
    int exitCode;
    std::vector<std::string> calls;
    std::vector<std::string> saidOnce;
  } cases[] = {
      {"busy six times, then free", busy, 0, [&] { auto c = updates; c.push_back(kInstall); return c; }(),
       {"E: Could not get lock ", "E: Unable to lock directory ", "apt-get update done",
        "apt-get install done"}},
      {"busy, then free with a warning", {"busy", "warning"}, 0, {"update", "update", kInstall},
       {"E: Could not get lock ", "W: Some index files failed to download."}},
      {"busy six times, then a package no source has",
       [&] { auto a = busy; a.insert(a.end(), {"ok", "missing"}); return a; }(), 100,
       [&] { auto c = updates; c.push_back(kInstall); return c; }(),
       {"E: Could not get lock ", "E: Unable to locate package tiny-pkg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetupScript setup;
    setup.answer(c.answers);
    const CommandResult result = setup.run(setup.environment(600), {setup.script()});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    EXPECT_EQ(setup.calls(), c.calls) << result.output;
    EXPECT_EQ(occurrences(result.output, kNotice), 1u) << result.output;
    EXPECT_NE(result.output.find("in use: apt says: Could not get lock "), std::string::npos) << result.output;
    for (const std::string& words : c.saidOnce) EXPECT_EQ(occurrences(result.output, words), 1u) << words << "\n" << result.output;
  }
}

// HVX_APT_LOCK_WAIT as a user writes a time: the bound the notice gives for each value taken.
TEST(SetupScript, TheWaitsBoundTakesATimeAsAUserWritesIt) {
  const struct {
    const char* value;
    const char* bound;
  } cases[] = {
      {"600", "10 min"},       {"600s", "10 min"},     {"10m", "10 min"},     {"10min", "10 min"},
      {"10 minutes", "10 min"}, {"1h", "1 h"},          {"1h30m", "1 h 30 min"}, {"1 hour 30 min", "1 h 30 min"},
      {"90 s", "1 min 30 s"},  {"45", "45 s"},         {"2H", "2 h"},         {"010", "10 s"},
      {" 3661 ", "1 h 1 min 1 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    SetupScript setup;
    setup.answer({"busy"});
    const CommandResult result = setup.run(setup.environment(c.value), {setup.script()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find(std::string(kNotice) + ": apt says: "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(std::string("Waiting for it to finish (up to ") + c.bound + ")..."), std::string::npos)
        << result.output;
    EXPECT_EQ(setup.calls(), (std::vector<std::string>{"update", "update", kInstall})) << result.output;
  }
}

// A value the script does not take ends it at once, before apt is asked anything, naming the
// variable and what it takes; never a shell's own error.
TEST(SetupScript, ASettingItDoesNotTakeIsRefusedBeforeApt) {
  const std::string waitTakes =
      "HVX_APT_LOCK_WAIT takes seconds (600) or hours, minutes and seconds with their units (600s, 10m, 10min, 1h, "
      "1h30m, 90 s).";
  const std::string pollTakes = "HVX_APT_LOCK_POLL takes a number of seconds above 0 (2, 0.5).";
  const struct {
    const char* wait;
    const char* poll;
    std::string said;
  } cases[] = {
      {"ten minutes", "0.02", "HVX_APT_LOCK_WAIT='ten minutes' is not taken: " + waitTakes},
      {"1.5h", "0.02", "HVX_APT_LOCK_WAIT='1.5h' is not taken: " + waitTakes},
      {"10x", "0.02", "HVX_APT_LOCK_WAIT='10x' is not taken: " + waitTakes},
      {"1h30", "0.02", "HVX_APT_LOCK_WAIT='1h30' is not taken: " + waitTakes},
      {"30m 1h", "0.02", "HVX_APT_LOCK_WAIT='30m 1h' is not taken: " + waitTakes},
      {"-5", "0.02", "HVX_APT_LOCK_WAIT='-5' is not taken: " + waitTakes},
      {"m", "0.02", "HVX_APT_LOCK_WAIT='m' is not taken: " + waitTakes},
      {"99999999999999999999", "0.02", "HVX_APT_LOCK_WAIT='99999999999999999999' is not taken: " + waitTakes},
      {"600", "0", "HVX_APT_LOCK_POLL='0' is not taken: " + pollTakes},
      {"600", "2s", "HVX_APT_LOCK_POLL='2s' is not taken: " + pollTakes},
      {"600", "-1", "HVX_APT_LOCK_POLL='-1' is not taken: " + pollTakes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.wait) + " / " + c.poll);
    SetupScript setup;
    setup.answer({"busy"});
    const CommandResult result = setup.run(setup.environment(c.wait, c.poll), {setup.script()});
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_EQ(result.output, "scripts/setup.sh: " + c.said + "\n");
    EXPECT_EQ(setup.calls(), std::vector<std::string>{}) << "apt was asked";
  }
}

// The package list the script is given: the benchmarks' command installs their tools and nothing
// of the program's list, and the program's list holds none of the benchmarks' tools.
TEST(SetupScript, InstallsThePackagesOfTheListItIsGiven) {
  const auto packagesOf = [](const std::string& list) {
    std::vector<std::string> packages;
    std::istringstream in(ReadFile(list));
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '#') packages.push_back(line);
    return packages;
  };
  const std::vector<std::string> benchTools = packagesOf(HVX_BENCH_PACKAGES);
  const std::vector<std::string> programPackages = packagesOf(HVX_PROGRAM_PACKAGES);
  ASSERT_FALSE(benchTools.empty());
  for (const std::string& tool : benchTools)
    EXPECT_EQ(std::count(programPackages.begin(), programPackages.end(), tool), 0) << tool << " is in the program's list";

  SetupScript setup;
  std::filesystem::create_directories(setup.path("bench"));
  std::filesystem::copy_file(HVX_BENCH_SETUP_SCRIPT, setup.path("bench/setup.sh"));
  std::filesystem::copy_file(HVX_BENCH_PACKAGES, setup.path("bench/packages.txt"));
  const CommandResult bench = setup.run(setup.environment(600), {setup.path("bench/setup.sh")});
  std::string install = "install -y --no-install-recommends";
  for (const std::string& tool : benchTools) install += " " + tool;
  EXPECT_EQ(bench.exitCode, 0) << bench.output;
  EXPECT_EQ(setup.calls(), (std::vector<std::string>{"update", install})) << bench.output;

  // Without a list, the program's own; a list that cannot be read ends it before apt.
  SetupScript program;
  const CommandResult own = program.run(program.environment(600), {program.script()});
  EXPECT_EQ(own.exitCode, 0) << own.output;
  EXPECT_EQ(program.calls(), (std::vector<std::string>{"update", kInstall})) << own.output;
  SetupScript missing;
  const CommandResult none = missing.run(missing.environment(600), {missing.script(), missing.path("no-such-list.txt")});
  EXPECT_EQ(none.exitCode, 2) << none.output;
  EXPECT_NE(none.output.find("no package list can be read at " + missing.path("no-such-list.txt")), std::string::npos)
      << none.output;
  EXPECT_EQ(missing.calls(), std::vector<std::string>{});
}

}  // namespace
}  // namespace hvx::testsupport
