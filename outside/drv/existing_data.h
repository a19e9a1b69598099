#pragma once
// The data already on a read-only medium (a CD/DVD, a read-only mount): its files, taken one
// after another as one stream of bytes. The read-write tests read it twice and compare the two
// readings, since nothing can be written there.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/drv/drv_context.h"
#include "platform/unique_fd.h"

namespace hvx::drv {

class ExistingData {
 public:
  // The readable regular files under the open folder `mountFolder` (a descriptor, path-only
  // will do; same file system, symbolic links not followed), up to wantedBytes in all. Files
  // are found and later opened below the folder opened, never by a path from the top, so a
  // medium's data is read where the system tree has it. `shownMountPoint` is its path for texts.
  static ExistingData collect(int mountFolder, const std::string& shownMountPoint, uint64_t wantedBytes);

  uint64_t size() const { return size_; }

  // Reads [offset, offset + length) of the stream, drops it from the cache, reads it again and
  // compares. Throws DrvFailure.
  void readTwiceAndCompare(uint64_t offset, size_t length, BlockIo& io, const std::string& driveLabel) const;

 private:
  struct Piece {
    std::string relative;  // below the mount folder
    uint64_t start = 0;    // first byte of the file in the stream
    uint64_t length = 0;   // bytes of the file taken
  };
  // Adds the files below `folder` (a descriptor this call owns) at `relative` to the stream.
  void collectIn(int folder, const std::string& relative, dev_t device, uint64_t wantedBytes, int& visited);

  std::shared_ptr<const platform::UniqueFd> mountFolder_;  // the files are opened below it
  std::string shownMountPoint_;  // for texts
  std::vector<Piece> pieces_;
  uint64_t size_ = 0;
};

}  // namespace hvx::drv
