#pragma once
// Running a tool a test needs (mkfs, setpriv, a shell) and collecting what it printed.
#include <string>
#include <vector>

namespace hvx::testsupport {

struct CommandResult {
  int exitCode = -1;     // -1 when it could not be started or did not end normally
  std::string output;    // standard output and standard error together
  bool succeeded() const { return exitCode == 0; }
};

// Runs `argv` (argv[0] a path, or a name looked up with findTool) with this process's
// environment and no input, and waits for it to end.
CommandResult runCommand(const std::vector<std::string>& argv);

// The path of a system tool: looked up on PATH, then in the administrator's folders (/usr/sbin,
// /sbin), where tools such as mkfs lie; "" when it is nowhere.
std::string findTool(const std::string& name);

// findTool for a tool that ./test.sh's set-up installs (scripts/packages.txt brings `package`):
// where it is missing, the set-up was not run or the list lacks it, so the running test fails,
// naming the package, rather than skipping. "" then.
std::string requireTool(const std::string& name, const std::string& package);

}  // namespace hvx::testsupport
