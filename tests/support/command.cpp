/*
 * Runs a tool with its standard output and error captured through one pipe, and finds tools on
 * disk. runCommand spawns the child, reads the pipe until end-of-file and only then reaps the
 * child, so a child that prints more than the pipe holds is never left blocked while the parent
 * waits. findTool searches PATH, then a fixed list of system folders. requireTool wraps findTool
 * and records a test failure when nothing is found.
 */
#include "tests/support/command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

extern char** environ;

namespace hvx::testsupport {

CommandResult runCommand(const std::vector<std::string>& argv) {
  CommandResult result;
  // An empty argv spawns nothing and returns exitCode -1 with empty output.
  if (argv.empty()) return result;
  int pipeFds[2];
  // O_CLOEXEC keeps both ends out of the child; dup2 onto descriptors 1 and 2 gives the child
  // copies without that flag.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.output = std::string("no pipe: ") + std::strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp reports failure through its return value, not errno, which is why strerror takes
  // `failed` below.
  const int failed = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (failed != 0) {
    ::close(pipeFds[0]);
    result.output = argv[0] + " cannot be started: " + std::strerror(failed);
    return result;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // Zero is end-of-file, once every copy of the write end has closed.
    if (got <= 0) break;
    result.output.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal leaves exitCode at -1.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

std::string findTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  // PATH folders come first and empty entries are skipped: PATH "/opt/x::/bin" tries /opt/x, /bin,
  // then /usr/sbin, /sbin, /usr/bin, /bin.
  std::istringstream folders(std::string(path ? path : "") + ":/usr/sbin:/sbin:/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::string requireTool(const std::string& name, const std::string& package) {
  std::string found = findTool(name);
  // ADD_FAILURE fails the test but lets it continue, so the caller still gets "" and must cope
  // with it.
  if (found.empty())
    ADD_FAILURE() << name << " is missing: ./test.sh's set-up installs it with the package " << package
                  << " (scripts/packages.txt)";
  return found;
}

}  // namespace hvx::testsupport
