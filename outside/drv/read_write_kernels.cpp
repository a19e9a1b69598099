#include "outside/drv/read_write_kernels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "outside/drv/aligned_buffer.h"
#include "outside/drv/existing_data.h"
#include "outside/drv/temp_test_file.h"
#include "outside/drv/test_pattern.h"
#include "outside/drv/transfer.h"
#include "platform/unique_fd.h"

namespace hvx::drv {
namespace {

// Large transfers keep direct I/O near the drive's own speed.
constexpr size_t kChunkBytes = 4u << 20;
constexpr size_t kRandomReadBytes = TestPattern::kBlockBytes;

std::string hexByte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
  return text;
}

void requireSize(int64_t sizeBytes) {
  if (sizeBytes <= 0) throw DrvFailure("Wrong test file size: " + std::to_string(sizeBytes) + " bytes");
}

void requireMounted(const platform::Drive& drive) {
  if (!drive.mountPoint.empty()) return;
  const std::string label = driveLabel(drive);
  if (drive.type == platform::kDriveCdRom) throw DrvFailure("No disc in " + label);
  if (drive.type == platform::kDriveRemovable) throw DrvFailure("No disk in " + label + " (not mounted)");
  throw DrvFailure("The file system of " + label + " is not mounted");
}

// The drive's mount point opened (path only) inside the system tree: a tree's mount points are
// folders of the tree, never the machine's. One the tree does not hold cannot be reached.
int openMountPoint(const platform::Drive& drive, const platform::SysRoot& root) {
  const int fd = root.openInside(drive.mountPoint, O_PATH);
  if (fd < 0) {
    throw DrvFailure("Cannot reach " + driveLabel(drive) + " at " + drive.mountPoint + ": " + systemText(errno));
  }
  return fd;
}

FileSystemSpace spaceOf(int folder, const std::string& shownFolder, const platform::Drive& drive,
                        const DrvContext& context) {
  auto space = context.space.spaceOf(folder);
  if (!space) {
    throw DrvFailure("Cannot read the free space of " + driveLabel(drive) + " (" + shownFolder + "): " +
                     systemText(errno));
  }
  return *space;
}

// The folder the test file goes in, open (path only), and its path in the system tree.
struct TestFolder {
  platform::UniqueFd fd{-1};
  std::string shown;
};

bool writableOnDevice(int folder, dev_t device) {
  struct stat info {};
  return ::fstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == device &&
         ::faccessat(folder, ".", W_OK | X_OK, 0) == 0;
}

// The mount point itself when it can take a file; otherwise a folder of the user's on the same
// file system (a plain user cannot write to "/" but can to the home folder on it). Every
// folder is looked up inside the system tree and used through the descriptor looked at.
void chooseTestFolder(const platform::Drive& drive, int mountPoint, const platform::SysRoot& root, TestFolder& folder) {
  struct stat top {};
  if (::fstat(mountPoint, &top) != 0) {
    throw DrvFailure("Cannot reach " + driveLabel(drive) + " at " + drive.mountPoint + ": " + systemText(errno));
  }
  if (writableOnDevice(mountPoint, top.st_dev)) {
    folder.fd.reset(::fcntl(mountPoint, F_DUPFD_CLOEXEC, 0));
    folder.shown = drive.mountPoint;
    if (folder.fd.get() >= 0) return;
  }
  std::vector<std::string> others;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') others.emplace_back(home);
  others.emplace_back("/var/tmp");
  others.emplace_back("/tmp");
  for (const std::string& path : others) {
    platform::UniqueFd candidate(root.openInside(path, O_PATH));
    if (candidate.get() < 0 || !writableOnDevice(candidate.get(), top.st_dev)) continue;
    folder.fd.reset(candidate.release());
    folder.shown = path;
    return;
  }
  throw DrvFailure("Cannot write a test file on " + driveLabel(drive) + " (" + drive.mountPoint +
                   "): no folder there may be written by this user");
}

void requireFreeSpace(const FileSystemSpace& space, int64_t sizeBytes, const platform::Drive& drive) {
  const uint64_t size = static_cast<uint64_t>(sizeBytes);
  const uint64_t needed = size + spaceReserve(space.totalBytes);
  if (space.availableBytes < needed) {
    throw DrvFailure("Not enough free space on " + driveLabel(drive) + " for a test file of " +
                     std::to_string(size) + " bytes (" + std::to_string(space.availableBytes) +
                     " bytes available)");
  }
}

// Transfers the drive has in flight at once while the kernel fills or checks another buffer.
constexpr size_t kInFlight = 2;

// The buffers of the transfers in flight and one more, used in turn.
class BufferRing {
 public:
  explicit BufferRing(size_t bytes) {
    for (size_t i = 0; i < kInFlight + 1; ++i) buffers_.emplace_back(bytes);
  }
  AlignedBuffer& operator[](uint64_t index) { return buffers_[index % buffers_.size()]; }
  size_t size() const { return buffers_.front().size(); }

 private:
  std::vector<AlignedBuffer> buffers_;
};

// One transfer of the test file.
struct Piece {
  unsigned char* data;
  uint64_t offset;
  size_t count;
};

void startPiece(TempTestFile& file, BlockIo& io, BlockIo::Direction direction, const Piece& piece) {
  // Direct transfers need aligned offsets and lengths; a short last piece goes through the cache.
  file.useDirect(piece.offset % kDirectAlignment == 0 && piece.count % kDirectAlignment == 0);
  io.startTransfer(direction, file.fd(), piece.data, piece.count, piece.offset);
}

// Ends the started transfer of `piece`; a direct transfer the file system refuses is done
// again through the cache.
ssize_t finishPiece(TempTestFile& file, BlockIo& io, BlockIo::Direction direction, const Piece& piece) {
  ssize_t n = io.finishTransfer();
  if (n < 0 && errno == EINVAL && file.direct()) {
    file.useDirect(false);
    n = direction == BlockIo::Direction::kRead ? readFully(io, file.fd(), piece.data, piece.count, piece.offset)
                                               : writeFully(io, file.fd(), piece.data, piece.count, piece.offset);
  }
  return n;
}

void finishWrite(TempTestFile& file, BlockIo& io, const Piece& piece, const std::string& label) {
  if (finishPiece(file, io, BlockIo::Direction::kWrite, piece) >= 0) return;
  const int error = errno;
  if (error == ENOSPC || error == EDQUOT) {
    throw DrvFailure("The test file does not fit on " + label + " (" + systemText(error) + ")");
  }
  throw DrvFailure("Write error on " + label + " at byte " + std::to_string(piece.offset) + " of the test file: " +
                   systemText(error));
}

// Ends the read of `piece` and checks it against the pattern.
void finishReadAndCompare(TempTestFile& file, BlockIo& io, const Piece& piece, const TestPattern& pattern,
                          const std::string& label, const std::function<void()>& meanwhile = {}) {
  const ssize_t n = finishPiece(file, io, BlockIo::Direction::kRead, piece);
  if (n < 0) {
    throw DrvFailure("Read error on " + label + " at byte " + std::to_string(piece.offset) + " of the test file: " +
                     systemText(errno));
  }
  if (static_cast<size_t>(n) != piece.count) {
    throw DrvFailure("Read error on " + label + " (the test file ends at byte " +
                     std::to_string(piece.offset + static_cast<uint64_t>(n)) + " but was written to byte " +
                     std::to_string(piece.offset + piece.count) + ")");
  }
  if (meanwhile) meanwhile();  // the next read runs while this piece is checked
  const size_t at = pattern.firstMismatch(piece.offset, piece.data, piece.count);
  if (at != piece.count) {
    unsigned char written = 0;
    pattern.fill(piece.offset + at, &written, 1);
    throw DrvFailure("Data compare error on " + label + " (byte " + std::to_string(piece.offset + at) +
                     " of the test file reads " + hexByte(piece.data[at]) + ", " + hexByte(written) +
                     " was written)");
  }
}

// Writes the whole test file, building each piece while the pieces before it are written,
// and syncs it.
void writeTestFile(TempTestFile& file, uint64_t size, const TestPattern& pattern, BufferRing& buffers,
                   const std::string& label, BlockIo& io) {
  file.reserve(size, label);
  TransferGuard guard(io);
  std::deque<Piece> running;
  uint64_t index = 0;
  for (uint64_t offset = 0; offset < size; ++index) {
    AlignedBuffer& buffer = buffers[index];  // its last transfer ended before the ring came round
    const Piece piece{buffer.data(), offset, static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - offset))};
    pattern.fill(piece.offset, piece.data, piece.count);
    if (running.size() == kInFlight) {
      finishWrite(file, io, running.front(), label);
      running.pop_front();
    }
    startPiece(file, io, BlockIo::Direction::kWrite, piece);
    running.push_back(piece);
    offset += piece.count;
  }
  for (; !running.empty(); running.pop_front()) finishWrite(file, io, running.front(), label);
  file.syncToMedium(label);
}

// Reads the whole test file back in order, checking each piece while the next ones are read.
void readBackInOrder(TempTestFile& file, uint64_t size, const TestPattern& pattern, BufferRing& buffers,
                     const std::string& label, BlockIo& io) {
  TransferGuard guard(io);
  const uint64_t pieces = (size + buffers.size() - 1) / buffers.size();
  const auto pieceAt = [&](uint64_t index) {
    const uint64_t offset = index * buffers.size();
    return Piece{buffers[index].data(), offset, static_cast<size_t>(std::min<uint64_t>(buffers.size(), size - offset))};
  };
  std::deque<Piece> running;
  uint64_t next = 0;
  for (; next < pieces && next < kInFlight; ++next) {
    running.push_back(pieceAt(next));
    startPiece(file, io, BlockIo::Direction::kRead, running.back());
  }
  while (!running.empty()) {
    const Piece done = running.front();
    running.pop_front();
    finishReadAndCompare(file, io, done, pattern, label, [&] {
      if (next == pieces) return;
      running.push_back(pieceAt(next++));  // the buffer checked the round before
      startPiece(file, io, BlockIo::Direction::kRead, running.back());
    });
  }
}

// Reads blocks of the test file at the offsets `pick` gives, `count` of them, and checks each
// while the next ones are read.
void readRandomPieces(TempTestFile& file, int32_t count, const std::function<std::pair<uint64_t, size_t>()>& pick,
                      const TestPattern& pattern, const std::string& label, BlockIo& io) {
  TransferGuard guard(io);
  BufferRing buffers(kRandomReadBytes);
  std::deque<Piece> running;
  int32_t next = 0;
  const auto startNext = [&] {
    const auto [offset, length] = pick();
    running.push_back(Piece{buffers[static_cast<uint64_t>(next++)].data(), offset, length});
    startPiece(file, io, BlockIo::Direction::kRead, running.back());
  };
  while (next < count && running.size() < kInFlight) startNext();
  while (!running.empty()) {
    const Piece done = running.front();
    running.pop_front();
    finishReadAndCompare(file, io, done, pattern, label, [&] {
      if (next < count) startNext();
    });
  }
}

// Checks every precondition and opens the folder for the test file. False for read-only
// media, which are read instead.
bool prepare(const platform::Drive& drive, int64_t sizeBytes, int mountPoint, const DrvContext& context,
             TestFolder& folder) {
  const FileSystemSpace mounted = spaceOf(mountPoint, drive.mountPoint, drive, context);
  if (drive.readOnly || drive.type == platform::kDriveCdRom || mounted.readOnly) return false;
  chooseTestFolder(drive, mountPoint, context.root, folder);
  requireFreeSpace(spaceOf(folder.fd.get(), folder.shown, drive, context), sizeBytes, drive);
  return true;
}

ExistingData existingDataOf(const platform::Drive& drive, int mountPoint, uint64_t wanted) {
  ExistingData data = ExistingData::collect(mountPoint, drive.mountPoint, wanted);
  if (data.size() == 0) {
    throw DrvFailure("The medium in " + driveLabel(drive) + " is read-only and holds no readable data to test");
  }
  // Reading less than was asked is no pass of the test that was asked for.
  if (data.size() < wanted) {
    throw DrvFailure("The medium in " + driveLabel(drive) + " is read-only and holds only " +
                     std::to_string(data.size()) + " bytes of readable data; the test asked to read " +
                     std::to_string(wanted) + " bytes");
  }
  return data;
}

}  // namespace

uint64_t spaceReserve(uint64_t totalBytes) { return std::min<uint64_t>(16u << 20, totalBytes / 20); }

void sequentialReadWrite(const platform::Drive& drive, int64_t sizeBytes, const DrvContext& context) {
  requireSize(sizeBytes);
  requireMounted(drive);
  const platform::UniqueFd mountPoint(openMountPoint(drive, context.root));
  TestFolder folder;
  const bool writable = prepare(drive, sizeBytes, mountPoint.get(), context, folder);
  const std::string label = driveLabel(drive);
  const uint64_t size = static_cast<uint64_t>(sizeBytes);
  const size_t chunk = static_cast<size_t>(std::min<uint64_t>(kChunkBytes, size));

  if (!writable) {
    const ExistingData data = existingDataOf(drive, mountPoint.get(), size);
    for (uint64_t offset = 0; offset < data.size(); offset += chunk) {
      data.readTwiceAndCompare(offset, chunk, context.io, label);
    }
    return;
  }

  TempTestFile file(folder.fd.get(), folder.shown, label);
  const TestPattern pattern(TestPattern::freshSeed());
  BufferRing buffers(chunk);
  writeTestFile(file, size, pattern, buffers, label, context.io);
  readBackInOrder(file, size, pattern, buffers, label, context.io);
}

void randomReadWrite(const platform::Drive& drive, int64_t sizeBytes, int32_t readsNo, const DrvContext& context) {
  if (readsNo < 0) throw DrvFailure("Wrong number of reads: " + std::to_string(readsNo));
  requireSize(sizeBytes);
  requireMounted(drive);
  const platform::UniqueFd mountPoint(openMountPoint(drive, context.root));
  TestFolder folder;
  const bool writable = prepare(drive, sizeBytes, mountPoint.get(), context, folder);
  const std::string label = driveLabel(drive);
  const uint64_t size = static_cast<uint64_t>(sizeBytes);
  std::mt19937_64 random(TestPattern::freshSeed());

  // A random block of a stream of `total` bytes: its aligned start and its length.
  const auto pick = [&random](uint64_t total) {
    const uint64_t blocks = (total + kRandomReadBytes - 1) / kRandomReadBytes;
    const uint64_t start = std::uniform_int_distribution<uint64_t>(0, blocks - 1)(random) * kRandomReadBytes;
    return std::pair<uint64_t, size_t>(start, static_cast<size_t>(std::min<uint64_t>(kRandomReadBytes, total - start)));
  };

  if (!writable) {
    const ExistingData data = existingDataOf(drive, mountPoint.get(), size);
    for (int32_t i = 0; i < readsNo; ++i) {
      const auto [offset, count] = pick(data.size());
      data.readTwiceAndCompare(offset, count, context.io, label);
    }
    return;
  }

  TempTestFile file(folder.fd.get(), folder.shown, label);
  const TestPattern pattern(TestPattern::freshSeed());
  {
    BufferRing buffers(static_cast<size_t>(std::min<uint64_t>(kChunkBytes, size)));
    writeTestFile(file, size, pattern, buffers, label, context.io);
  }
  readRandomPieces(file, readsNo, [&] { return pick(size); }, pattern, label, context.io);
}

}  // namespace hvx::drv
