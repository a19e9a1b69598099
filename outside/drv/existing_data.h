#pragma once
// The data already on a read-only medium (a CD/DVD, a read-only mount): its files, taken one
// after another as one stream of bytes. The read-write tests read it twice and compare the two
// readings, since nothing can be written there.
#include <cstdint>
#include <string>
#include <vector>

#include "outside/drv/drv_context.h"

namespace hvx::drv {

class ExistingData {
 public:
  // The readable regular files under mountPoint (same file system, symbolic links not
  // followed), up to wantedBytes in all.
  static ExistingData collect(const std::string& mountPoint, uint64_t wantedBytes);

  uint64_t size() const { return size_; }

  // Reads [offset, offset + length) of the stream, drops it from the cache, reads it again and
  // compares. Throws DrvFailure.
  void readTwiceAndCompare(uint64_t offset, size_t length, BlockIo& io, const std::string& driveLabel) const;

 private:
  struct Piece {
    std::string path;
    uint64_t start = 0;   // first byte of the file in the stream
    uint64_t length = 0;  // bytes of the file taken
  };
  std::vector<Piece> pieces_;
  uint64_t size_ = 0;
};

}  // namespace hvx::drv
