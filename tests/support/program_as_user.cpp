#include "tests/support/program_as_user.h"

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "tests/support/command.h"

namespace hvx::testsupport {
namespace {

namespace fs = std::filesystem;

// Run as the user: enters the program folder (every folder above it must let the user
// through), looks for anything there it cannot read or enter, then has the dynamic loader list
// the program's libraries without starting it. Prints why on failure.
constexpr const char* kLookScript = R"(
folder=$1 program=$2
cd "$folder" 2>/dev/null || { echo "it cannot enter $folder"; exit 1; }
unreadable=$(find . \( ! -readable -o -type d ! -executable \) -print 2>&1 | head -n 3)
[ -z "$unreadable" ] || { echo "it cannot read in $folder: $unreadable"; exit 1; }
libraries=$(LD_TRACE_LOADED_OBJECTS=1 "$program" 2>&1) || { echo "it cannot start $program: $libraries"; exit 1; }
missing=$(echo "$libraries" | grep 'not found')
[ -z "$missing" ] || { echo "it cannot load the libraries of $program: $missing"; exit 1; }
)";

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::string whyUserCannotRun(const std::vector<std::string>& asUser, const std::string& program) {
  std::vector<std::string> argv = asUser;
  argv.insert(argv.end(), {"/bin/sh", "-c", kLookScript, "sh", fs::path(program).parent_path().string(), program});
  const CommandResult looked = runCommand(argv);
  if (looked.succeeded()) return {};
  return trimmed(looked.output.empty() ? "the look as that user fails" : looked.output);
}

ProgramAsUser::ProgramAsUser(const std::string& program, uid_t user, gid_t group) : program_(program) {
  if (::geteuid() != 0) {
    reason_ = "not running as root, so no program can be run as another user";
    return;
  }
  const std::string setpriv = requireTool("setpriv", "util-linux");
  if (setpriv.empty()) {
    reason_ = "running as root, and setpriv, to run programs as another user, is missing";
    return;
  }
  // Killed with whatever started it: changing the user clears the parent-death signal, so a
  // program of a test that dies does not run on.
  asUser_ = {setpriv,          "--reuid=" + std::to_string(user), "--regid=" + std::to_string(group),
             "--clear-groups", "--pdeathsig=KILL",                 "--"};
  std::vector<std::string> tryIt = asUser_;
  tryIt.push_back("/bin/true");
  if (const CommandResult tried = runCommand(tryIt); !tried.succeeded()) {
    reason_ = "running as root, and setpriv cannot run programs as another user here: " + trimmed(tried.output);
    return;
  }
  const std::string whereItLies = whyUserCannotRun(asUser_, program);
  if (whereItLies.empty()) return;
  // The program folder beside the others in the temporary folder: linked where it can be, so
  // nothing is copied on the same file system.
  copy_ = std::make_unique<TempFolder>("hvx-program-copy");
  ::chmod(copy_->path().c_str(), 0755);
  const fs::path folder = fs::path(program).parent_path();
  const fs::path copied = fs::path(copy_->path()) / folder.filename();
  std::error_code failed;
  fs::copy(folder, copied, fs::copy_options::recursive | fs::copy_options::create_hard_links, failed);
  if (failed) {
    fs::remove_all(copied, failed);
    fs::copy(folder, copied, fs::copy_options::recursive | fs::copy_options::copy_symlinks, failed);
  }
  program_ = (copied / fs::path(program).filename()).string();
  const std::string fromCopy = failed ? "it cannot be copied (" + failed.message() + ")" : whyUserCannotRun(asUser_, program_);
  if (fromCopy.empty()) return;
  reason_ = "user " + std::to_string(user) + " cannot run " + program + " where it lies (" + whereItLies +
            "), nor a copy in " + copy_->path() + " (" + fromCopy + ")";
}

std::vector<std::string> ProgramAsUser::command() const {
  std::vector<std::string> argv = asUser_;
  argv.push_back(program_);
  return argv;
}

bool onThreadOfAnotherUser(const std::function<void()>& work, const std::vector<gid_t>& groups) {
  bool switched = true;
  std::thread other([&] {
    if (::geteuid() == 0) {
      if (!groups.empty() && ::syscall(SYS_setgroups, groups.size(), groups.data()) != 0) {
        switched = false;
        return;
      }
      ::setfsgid(kNobody);
      ::setfsuid(kNobody);
      switched = ::setfsuid(static_cast<uid_t>(-1)) == kNobody;
    }
    if (switched) work();
  });
  other.join();
  return switched;
}

}  // namespace hvx::testsupport
