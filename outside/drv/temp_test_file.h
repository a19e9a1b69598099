#pragma once
// The read-write tests' scratch file: a new hidden file that exists only while its owner lives.
#include <string>

namespace hvx::drv {

class TempTestFile {
 public:
  // Creates a new file (never an existing one) named ".hvxdrv-<random>.tmp" in folder, with
  // direct I/O switched on where the file system allows it. Throws DrvFailure.
  TempTestFile(const std::string& folder, const std::string& driveLabel);
  ~TempTestFile();  // closes and removes the file
  TempTestFile(const TempTestFile&) = delete;
  TempTestFile& operator=(const TempTestFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool directCapable() const { return directCapable_; }

  // Direct I/O on or off for the transfers that follow (unaligned tails go through the page
  // cache). Does nothing where the file system has no direct I/O.
  void useDirect(bool on);
  bool direct() const { return direct_; }

  // Writes everything to the medium, then drops the file's cached pages so that the read-back
  // comes from the drive. Throws DrvFailure.
  void syncToMedium(const std::string& driveLabel);

 private:
  int fd_ = -1;
  std::string path_;
  bool directCapable_ = false;
  bool direct_ = false;
};

}  // namespace hvx::drv
