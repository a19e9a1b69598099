// scripts/setup.sh beside another install that holds the package manager: it waits, says so
// once, and installs when the holder is done; any other failure of apt ends it at once.
// apt-get, apt-config, dpkg-query and sudo are stand-ins on PATH; apt's lock files are files of
// the test's own folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
// lock, "missing" as apt does for a package no source has. While the file `held` exists it
// answers "busy", naming the process the test says holds the lock.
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
  std::vector<std::string> environment(int waitSeconds) const {
    return {"PATH=" + folder_.path() + "/bin:" + std::getenv("PATH"),
            "HVX_APT_LOCK_WAIT=" + std::to_string(waitSeconds), "HVX_APT_LOCK_POLL=0.02"};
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
    std::vector<std::string> argv = {"env"};
    for (const std::string& variable : setup.environment(c.waitSeconds)) argv.push_back(variable);
    argv.insert(argv.end(), {"bash", setup.script()});
    const CommandResult result = runCommand(argv);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    EXPECT_EQ(setup.calls(), c.calls) << result.output;
    for (const std::string& words : c.said) EXPECT_NE(result.output.find(words), std::string::npos) << words << "\n" << result.output;
    EXPECT_EQ(occurrences(result.output, kNotice), c.notices) << result.output;
  }
}

}  // namespace
}  // namespace hvx::testsupport
