#pragma once
// The read-write tests' scratch file: a file without a name, so that nothing is left behind
// however the test ends (an error, a kill, a logout, a power cut).
#include <cstdint>
#include <string>

namespace hvx::drv {

class TempTestFile {
 public:
  // How the file comes to have no name.
  enum class Creation {
    kAuto,             // unnamed where the file system allows it, else named and unlinked at once
    kNamedThenUnlink,  // always the second way (for tests of that path)
  };

  // Creates a new file in the open folder `folder` (a descriptor, path-only will do) that no
  // other program can open by name, with direct I/O switched on where the file system allows
  // it: unnamed from the start (O_TMPFILE), or, on file systems without that, created under a
  // fresh hidden name (never an existing file) and unlinked the moment after it is opened.
  // The file goes in the folder opened, whatever its path names by now. `shownFolder` is its
  // path for texts. Throws DrvFailure.
  TempTestFile(int folder, const std::string& shownFolder, const std::string& driveLabel,
               Creation creation = Creation::kAuto);
  ~TempTestFile();  // closes the file; the file system frees it then
  TempTestFile(const TempTestFile&) = delete;
  TempTestFile& operator=(const TempTestFile&) = delete;

  int fd() const { return fd_; }
  bool directCapable() const { return directCapable_; }

  // Direct I/O on or off for the transfers that follow (unaligned tails go through the page
  // cache). Does nothing where the file system has no direct I/O.
  void useDirect(bool on);
  bool direct() const { return direct_; }

  // Sets the file's blocks aside before it is written, so that a file that does not fit fails
  // at once and the writes that follow overwrite blocks already allocated (on most file systems
  // they then run side by side instead of one at a time). Does nothing where the file system
  // cannot do it. Throws DrvFailure.
  void reserve(uint64_t bytes, const std::string& driveLabel);

  // Writes everything to the medium, then drops the file's cached pages so that the read-back
  // comes from the drive. Throws DrvFailure.
  void syncToMedium(const std::string& driveLabel);

 private:
  int fd_ = -1;
  bool directCapable_ = false;
  bool direct_ = false;
};

}  // namespace hvx::drv
