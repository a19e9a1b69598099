#include "desk/pages/snapshot/hard_disk_dump.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"

namespace hvx::desk {
namespace {

std::string leftAsItIs(const std::string& path, const std::string& why) {
  return "The hard-disk description was not added to " + path + ": " + why +
         ". It is left as it is; the report is shown all the same.";
}

}  // namespace

HardDiskDumpOutcome appendHardDiskDump(const std::string& path, const std::string& text) {
  HardDiskDumpOutcome outcome;
  std::string content;
  struct stat name {};
  const bool there = ::lstat(path.c_str(), &name) == 0;
  if (!there && errno != ENOENT) {
    outcome.notice = leftAsItIs(path, std::string("it cannot be looked at (") + std::strerror(errno) + ")");
    return outcome;
  }
  bool linkReplaced = false;
  if (there && S_ISLNK(name.st_mode)) {
    linkReplaced = true;   // what it leads to is never looked at: the dump takes the link's place
  } else if (there) {
    // Judged through a path-only descriptor and read from the node judged; never through a
    // link that took the name meanwhile, never a FIFO.
    platform::RegularFileFailure failure;
    const platform::UniqueFd fd(platform::openRegularFile(path, O_RDONLY | O_NOFOLLOW, &failure));
    std::optional<std::string> earlier;
    if (fd.get() >= 0) {
      earlier = platform::readAtMost(fd.get(), kMaxHardDiskDumpBytes + 1);
      if (!earlier) failure = {platform::RegularFileFailure::Kind::kCannotRead, errno};
    }
    if (!earlier) {
      outcome.notice = leftAsItIs(path, platform::regularFileProblem("it", failure));
      return outcome;
    }
    if (earlier->size() > kMaxHardDiskDumpBytes) {
      outcome.notice = leftAsItIs(path, "it is larger than " + std::to_string(kMaxHardDiskDumpBytes >> 20) + " MiB");
      return outcome;
    }
    content = std::move(*earlier);
  }
  content += text;
  content += "\r\n";
  std::string error;
  // Nothing was there at the look: a file another program made there meanwhile is kept.
  const auto write = there ? platform::writeFileAtomically : platform::writeNewFileAtomically;
  if (!write(path, content, &error, platform::AtLink::kReplaceIt)) {
    outcome.notice = "The hard-disk description was not added to " + path + ": " + error +
                     ". The report is shown all the same.";
    return outcome;
  }
  outcome.written = true;
  if (linkReplaced) {
    outcome.notice = path + " was a link. It is the program's own file, so the link was replaced by the file and "
                     "what it led to was left as it is.";
  }
  return outcome;
}

}  // namespace hvx::desk
