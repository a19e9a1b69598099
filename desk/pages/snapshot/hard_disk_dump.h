#pragma once
// The hard-disk dump ("XML_HDD.xml" in the data folder): each build of the snapshot window
// adds the hard-disk description to it. It is the program's own file, so a link put under its
// name is replaced by the dump and never followed: whatever the link names (a file of the
// user's, a FIFO, nothing) is never opened. Anything else there that is no regular file this
// program can read (a FIFO, a device, a folder, a file it may not read, one past the bound) is
// never opened either and is left as it is. The dump is no part of the report: whatever
// happens to it, the report is shown, and the user is told what happened.
#include <cstddef>
#include <string>

namespace hvx::desk {

// The most of an earlier dump that is read to add to: one tree is a few kilobytes, and the
// program deletes the dump at every start.
inline constexpr size_t kMaxHardDiskDumpBytes = size_t{64} << 20;

struct HardDiskDumpOutcome {
  bool written = false;
  std::string notice;   // what the user is told, naming the file; "" when all went well
};

// Appends `text` and a CR LF to the dump at `path`, written whole through a temporary file and
// renamed over the name.
HardDiskDumpOutcome appendHardDiskDump(const std::string& path, const std::string& text);

}  // namespace hvx::desk
