// The disk test kernels against drive C: of a fixture system tree, whose mount point is a
// folder of the tree and whose device is a disk image.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "outside/drv/aligned_buffer.h"
#include "outside/drv/device_kernels.h"
#include "outside/drv/device_reader.h"
#include "outside/drv/drive_locator.h"
#include "outside/drv/drive_session.h"
#include "outside/drv/overlapped_io.h"
#include "outside/drv/read_write_kernels.h"
#include "outside/drv/temp_test_file.h"
#include "outside/drv/test_pattern.h"
#include "outside/drv/track_geometry.h"
#include "tests/outside/drive_fixture.h"

namespace hvx::drv {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using hvx::testing::DriveFixture;

// Passes every transfer through and remembers it.
class RecordingIo : public BlockIo {
 public:
  struct Transfer {
    off_t offset;
    size_t length;
  };
  std::vector<Transfer> reads, writes;
  uint64_t bytesWritten = 0, bytesRead = 0;

  ssize_t readAt(int fd, void* buffer, size_t length, off_t offset) override {
    reads.push_back({offset, length});
    const ssize_t n = BlockIo::readAt(fd, buffer, length, offset);
    if (n > 0) bytesRead += static_cast<uint64_t>(n);
    return n;
  }
  ssize_t writeAt(int fd, const void* buffer, size_t length, off_t offset) override {
    writes.push_back({offset, length});
    const ssize_t n = BlockIo::writeAt(fd, buffer, length, offset);
    if (n > 0) bytesWritten += static_cast<uint64_t>(n);
    return n;
  }
};

// A drive whose reads return one wrong byte: at file offset `target`, or (when target is
// negative) in every read from the `fromRead`-th on.
class CorruptingIo : public RecordingIo {
 public:
  off_t target = -1;
  size_t fromRead = 0;
  ssize_t readAt(int fd, void* buffer, size_t length, off_t offset) override {
    const ssize_t n = RecordingIo::readAt(fd, buffer, length, offset);
    auto* bytes = static_cast<unsigned char*>(buffer);
    if (target >= 0 && n > 0 && offset <= target && target < offset + n) bytes[target - offset] ^= 0x5A;
    if (target < 0 && n > 0 && reads.size() > fromRead) bytes[n / 2] ^= 0x5A;
    return n;
  }
};

struct Cancelled {};

// Fails (or is cancelled) once `limit` bytes have been written, or at the first read.
class FailingIo : public RecordingIo {
 public:
  uint64_t writeLimit = std::numeric_limits<uint64_t>::max();
  bool failReads = false;
  int error = EIO;
  bool cancel = false;
  ssize_t writeAt(int fd, const void* buffer, size_t length, off_t offset) override {
    if (bytesWritten + length > writeLimit) return fail();
    return RecordingIo::writeAt(fd, buffer, length, offset);
  }
  ssize_t readAt(int fd, void* buffer, size_t length, off_t offset) override {
    if (failReads) return fail();
    return RecordingIo::readAt(fd, buffer, length, offset);
  }

 private:
  ssize_t fail() {
    if (cancel) throw Cancelled{};
    errno = error;
    return -1;
  }
};

class FakeSpace : public SpaceProbe {
 public:
  FileSystemSpace space;
  std::optional<FileSystemSpace> spaceOf(int) const override { return space; }
};

class DriveKernelTest : public ::testing::Test {
 protected:
  DriveFixture fixture;
  platform::SysRoot root{fixture.rootPath()};
  platform::Drive drive = locateDrive(2, root);
  RecordingIo io;
  SpaceProbe space;
  DrvContext context{root, io, space};

  std::string failureOf(const std::function<void()>& kernel) {
    try {
      kernel();
    } catch (const DrvFailure& failure) {
      return failure.what();
    }
    return "";
  }
};

TEST_F(DriveKernelTest, TheFixtureDriveIsCMountedOnAFolderOfTheTree) {
  EXPECT_EQ(drive.letter, 'C');
  EXPECT_EQ(drive.mountPoint, DriveFixture::kMountPointInTree);
  EXPECT_EQ(drive.device, "/dev/sda1");
  EXPECT_EQ(failureOf([&] { locateDrive(3, root); }), "There is no drive D:");
  EXPECT_EQ(failureOf([&] { locateDrive(26, root); }), "Wrong drive number: 26");
  EXPECT_EQ(failureOf([&] { locateDrive(-1, root); }), "Wrong drive number: -1");
}

// Sizes below, at and across the 4 KiB direct-I/O unit and the 4 MiB transfer size.
TEST_F(DriveKernelTest, SequentialReadWriteWritesReadsBackAndRemovesItsFile) {
  for (int64_t size : {int64_t{1}, int64_t{1000}, int64_t{4096}, int64_t{5 * 4096 + 123}, int64_t{(4 << 20) + 4096}}) {
    SCOPED_TRACE(size);
    io = RecordingIo{};
    sequentialReadWrite(drive, size, context);
    EXPECT_EQ(io.bytesWritten, static_cast<uint64_t>(size));
    EXPECT_EQ(io.bytesRead, static_cast<uint64_t>(size));
    EXPECT_THAT(fixture.mountEntries(), IsEmpty());
  }
}

// The library's own I/O, whose transfers run while the next piece is built or checked.
TEST_F(DriveKernelTest, OverlappedTransfersWriteAndReadTheSameFile) {
  OverlappedIo overlapped;
  const DrvContext system{root, overlapped, space};
  for (int64_t size : {int64_t{1000}, int64_t{3 * 4096}, int64_t{(8 << 20) + 4096 + 7}}) {
    EXPECT_NO_THROW(sequentialReadWrite(drive, size, system)) << size;
    EXPECT_NO_THROW(randomReadWrite(drive, size, 10, system)) << size;
    EXPECT_THAT(fixture.mountEntries(), IsEmpty());
  }

  const std::string path = fixture.mountPoint() + "/data";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  unsigned char out[6000], in[8192] = {};
  for (size_t i = 0; i < sizeof out; ++i) out[i] = static_cast<unsigned char>(i * 13);
  overlapped.startTransfer(BlockIo::Direction::kWrite, fd, out, sizeof out, 100);
  EXPECT_TRUE(overlapped.transferPending());
  EXPECT_EQ(overlapped.finishTransfer(), 6000);
  overlapped.startTransfer(BlockIo::Direction::kRead, fd, in, sizeof in, 100);
  EXPECT_EQ(overlapped.finishTransfer(), 6000);  // the end of the file cuts the read short
  EXPECT_EQ(0, std::memcmp(in, out, sizeof out));
  ::close(fd);
  overlapped.startTransfer(BlockIo::Direction::kRead, fd, in, sizeof in, 0);
  EXPECT_EQ(overlapped.finishTransfer(), -1);
  EXPECT_EQ(errno, EBADF);
}

// Counts how many transfers the kernel keeps in flight at once.
class InFlightIo : public RecordingIo {
 public:
  size_t most = 0;
  void startTransfer(Direction direction, int fd, unsigned char* buffer, size_t length, uint64_t offset) override {
    BlockIo::startTransfer(direction, fd, buffer, length, offset);
    most = std::max(most, transfersPending());
  }
};

TEST_F(DriveKernelTest, TwoTransfersAreInFlightWithTheSameVerification) {
  InFlightIo counting;
  const DrvContext twoDeep{root, counting, space};
  sequentialReadWrite(drive, (12 << 20) + 5, twoDeep);
  EXPECT_EQ(counting.most, 2u);
  EXPECT_EQ(counting.bytesWritten, (12u << 20) + 5);
  EXPECT_EQ(counting.bytesRead, (12u << 20) + 5);
  counting = InFlightIo{};
  randomReadWrite(drive, 64 * 4096, 9, twoDeep);
  EXPECT_EQ(counting.most, 2u);
  EXPECT_EQ(counting.reads.size(), 9u);

  // A byte wrong in a piece read while the next one is in flight is still found, at its place.
  for (off_t target : {off_t{0}, off_t{(4 << 20) + 17}, off_t{(8 << 20) + 4095}}) {
    CorruptingIo corrupting;
    corrupting.target = target;
    const DrvContext faulty{root, corrupting, space};
    EXPECT_THAT(failureOf([&] { sequentialReadWrite(drive, 12 << 20, faulty); }),
                HasSubstr("(byte " + std::to_string(target) + " of the test file reads"));
  }
  EXPECT_THAT(fixture.mountEntries(), IsEmpty());
}

TEST_F(DriveKernelTest, OverlappedIoKeepsSeveralTransfersAndEndsThemInOrder) {
  const std::string path = fixture.mountPoint() + "/data";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  OverlappedIo overlapped;
  std::vector<std::vector<unsigned char>> pieces;
  for (size_t i = 0; i < BlockIo::kMaxInFlight; ++i) pieces.emplace_back(8192, static_cast<unsigned char>(i + 1));
  for (size_t i = 0; i < pieces.size(); ++i) {
    overlapped.startTransfer(BlockIo::Direction::kWrite, fd, pieces[i].data(), 8192, i * 8192);
  }
  EXPECT_EQ(overlapped.transfersPending(), BlockIo::kMaxInFlight);
  EXPECT_THROW(overlapped.startTransfer(BlockIo::Direction::kWrite, fd, pieces[0].data(), 1, 0), std::logic_error);
  while (overlapped.transferPending()) EXPECT_EQ(overlapped.finishTransfer(), 8192);
  std::vector<std::vector<unsigned char>> back(pieces.size(), std::vector<unsigned char>(8192));
  for (size_t i = 0; i < back.size(); ++i) {
    overlapped.startTransfer(BlockIo::Direction::kRead, fd, back[i].data(), 8192, i * 8192);
  }
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(overlapped.finishTransfer(), 8192);
    EXPECT_EQ(back[i], pieces[i]) << i;
  }
  EXPECT_THROW(overlapped.finishTransfer(), std::logic_error);
  ::close(fd);
}

// A read-write step whose process is killed with SIGKILL halfway leaves nothing on the drive,
// both where the file system makes unnamed files and where the file is named and unlinked.
TEST_F(DriveKernelTest, AStepKilledMidwayLeavesNothingBehind) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named then unlinked");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Signals the parent at the first write of the test file, then waits to be killed.
      class StallingIo : public BlockIo {
       public:
        explicit StallingIo(int signal) : signal_(signal) {}
        ssize_t writeAt(int fd, const void* buffer, size_t length, off_t offset) override {
          const ssize_t n = BlockIo::writeAt(fd, buffer, length, offset);
          if (::write(signal_, "w", 1) != 1) ::_exit(3);
          for (;;) ::pause();
          return n;
        }

       private:
        int signal_;
      } stalling(ready[1]);
      const DrvContext stalled{root, stalling, space};
      if (unnamed) {
        sequentialReadWrite(drive, 1 << 20, stalled);
      } else {
        const int folder = ::open(fixture.mountPoint().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        TempTestFile file(folder, fixture.mountPoint(), "drive C:", TempTestFile::Creation::kNamedThenUnlink);
        unsigned char byte = 1;
        stalling.writeAt(file.fd(), &byte, 1, 0);
      }
      ::_exit(2);
    }
    ::close(ready[1]);
    char mark = 0;
    EXPECT_EQ(::read(ready[0], &mark, 1), 1);
    ::close(ready[0]);
    EXPECT_THAT(fixture.mountEntries(), IsEmpty());  // mid-step: the file has no name
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_THAT(fixture.mountEntries(), IsEmpty());
  }
}

TEST_F(DriveKernelTest, RandomReadWriteReadsTheAskedNumberOfAlignedBlocks) {
  const int64_t size = 64 * 1024 + 100;
  randomReadWrite(drive, size, 50, context);
  EXPECT_EQ(io.bytesWritten, static_cast<uint64_t>(size));
  ASSERT_EQ(io.reads.size(), 50u);
  for (const auto& read : io.reads) {
    EXPECT_EQ(read.offset % 4096, 0);
    EXPECT_LE(static_cast<int64_t>(read.offset + read.length), size);
  }
  EXPECT_THAT(fixture.mountEntries(), IsEmpty());

  io = RecordingIo{};
  randomReadWrite(drive, 4096, 0, context);  // no reads asked: written and synced only
  EXPECT_TRUE(io.reads.empty());
}

TEST_F(DriveKernelTest, ACorruptedReadBackIsADataCompareErrorAtItsByte) {
  CorruptingIo corrupting;
  corrupting.target = 10000;
  const DrvContext faulty{root, corrupting, space};
  EXPECT_THAT(failureOf([&] { sequentialReadWrite(drive, 3 * 4096, faulty); }),
              ::testing::MatchesRegex("Data compare error on drive C: \\(byte 10000 of the test file reads "
                                      "0x[0-9A-F]{2}, 0x[0-9A-F]{2} was written\\)"));
  EXPECT_THAT(fixture.mountEntries(), IsEmpty());

  CorruptingIo everyRead;  // reads are only made after the file is written
  const DrvContext faultyRandom{root, everyRead, space};
  EXPECT_THAT(failureOf([&] { randomReadWrite(drive, 8 * 4096, 5, faultyRandom); }),
              HasSubstr("Data compare error on drive C:"));
  EXPECT_THAT(fixture.mountEntries(), IsEmpty());
}

TEST_F(DriveKernelTest, TooLittleFreeSpaceFailsBeforeAnythingIsWritten) {
  FakeSpace small;
  small.space = {100 * 1024, uint64_t{1} << 30, false};
  const DrvContext full{root, io, small};
  EXPECT_EQ(failureOf([&] { sequentialReadWrite(drive, 1 << 20, full); }),
            "Not enough free space on drive C: for a test file of 1048576 bytes (102400 bytes available)");
  EXPECT_THAT(failureOf([&] { randomReadWrite(drive, 1 << 20, 4, full); }), HasSubstr("Not enough free space"));
  EXPECT_TRUE(io.writes.empty());
  EXPECT_THAT(fixture.mountEntries(), IsEmpty());

  // The file alone fits, the file and the reserve that keeps the file system usable do not.
  small.space = {(1 << 20) + 4096, uint64_t{1} << 30, false};
  EXPECT_THAT(failureOf([&] { sequentialReadWrite(drive, 1 << 20, full); }), HasSubstr("Not enough free space"));
  EXPECT_EQ(spaceReserve(uint64_t{1} << 30), 16u << 20);
  EXPECT_EQ(spaceReserve(1474560), 1474560u / 20);  // a floppy keeps a reserve its size allows
}

TEST_F(DriveKernelTest, TerabytesOfFreeSpaceAreNoOverflow) {
  FakeSpace huge;
  for (uint64_t free : {uint64_t{2} << 40, uint64_t{3} << 40, uint64_t{1} << 50}) {
    huge.space = {free, free * 2, false};
    const DrvContext big{root, io, huge};
    EXPECT_NO_THROW(sequentialReadWrite(drive, 8192, big)) << free;
  }
}

TEST_F(DriveKernelTest, AFullDriveOrAWriteErrorFailsAndLeavesNoFile) {
  struct Case {
    int error;
    const char* text;
  };
  for (const Case& c : {Case{ENOSPC, "The test file does not fit on drive C: (No space left on device)"},
                        Case{EIO, "Write error on drive C: at byte 4194304 of the test file: Input/output error"}}) {
    FailingIo failing;
    failing.writeLimit = 4 << 20;
    failing.error = c.error;
    const DrvContext faulty{root, failing, space};
    EXPECT_EQ(failureOf([&] { sequentialReadWrite(drive, 6 << 20, faulty); }), c.text);
    EXPECT_THAT(fixture.mountEntries(), IsEmpty());
  }
  FailingIo unreadable;
  unreadable.failReads = true;
  const DrvContext faulty{root, unreadable, space};
  EXPECT_EQ(failureOf([&] { sequentialReadWrite(drive, 8192, faulty); }),
            "Read error on drive C: at byte 0 of the test file: Input/output error");
  EXPECT_THAT(fixture.mountEntries(), IsEmpty());
}

TEST_F(DriveKernelTest, ATestCancelledMidwayLeavesNoFile) {
  FailingIo writing;
  writing.cancel = true;
  writing.writeLimit = 8192;
  const DrvContext duringWrite{root, writing, space};
  EXPECT_THROW(sequentialReadWrite(drive, 64 * 1024, duringWrite), Cancelled);
  EXPECT_THAT(fixture.mountEntries(), IsEmpty());

  FailingIo reading;
  reading.cancel = true;
  reading.failReads = true;
  const DrvContext duringRead{root, reading, space};
  EXPECT_THROW(randomReadWrite(drive, 64 * 1024, 3, duringRead), Cancelled);
  EXPECT_GT(reading.bytesWritten, 0u);
  EXPECT_THAT(fixture.mountEntries(), IsEmpty());
}

TEST_F(DriveKernelTest, WrongSizesAndCountsAreRefused) {
  EXPECT_EQ(failureOf([&] { sequentialReadWrite(drive, 0, context); }), "Wrong test file size: 0 bytes");
  EXPECT_EQ(failureOf([&] { randomReadWrite(drive, -5, 1, context); }), "Wrong test file size: -5 bytes");
  EXPECT_EQ(failureOf([&] { randomReadWrite(drive, 4096, -1, context); }), "Wrong number of reads: -1");
  EXPECT_TRUE(io.writes.empty());
}

TEST_F(DriveKernelTest, AnUnmountedDriveSaysWhy) {
  struct Case {
    platform::DriveType type;
    const char* text;
  };
  for (const Case& c : {Case{platform::kDriveCdRom, "No disc in drive C:"},
                        Case{platform::kDriveRemovable, "No disk in drive C: (not mounted)"},
                        Case{platform::kDriveFixed, "The file system of drive C: is not mounted"}}) {
    platform::Drive unmounted = drive;
    unmounted.mountPoint.clear();
    unmounted.type = c.type;
    EXPECT_EQ(failureOf([&] { sequentialReadWrite(unmounted, 4096, context); }), c.text);
  }
}

TEST_F(DriveKernelTest, ReadOnlyMediaAreReadTwiceAndNeverWritten) {
  hvx::testing::writeWholeFile(fixture.mountPoint() + "/track01.dat", std::string(10000, 'a'));
  hvx::testing::writeWholeFile(fixture.mountPoint() + "/folder/track02.dat", std::string(30000, 'b'));
  const auto before = fixture.mountEntries();
  for (bool cd : {true, false}) {
    platform::Drive medium = drive;
    medium.type = cd ? platform::kDriveCdRom : platform::kDriveFixed;
    medium.readOnly = !cd;
    io = RecordingIo{};
    sequentialReadWrite(medium, 25000, context);
    EXPECT_EQ(io.bytesRead, 2u * 25000u);  // the first 25000 bytes of the medium, twice
    randomReadWrite(medium, 40000, 8, context);
    EXPECT_TRUE(io.writes.empty());
    EXPECT_EQ(fixture.mountEntries(), before);
    // A medium that holds less than the test asks to read cannot pass it.
    const std::string shortText =
        "The medium in drive C: is read-only and holds only 40000 bytes of readable data; the test asked to "
        "read 104857600 bytes";
    EXPECT_EQ(failureOf([&] { sequentialReadWrite(medium, 100 << 20, context); }), shortText);
    EXPECT_EQ(failureOf([&] { randomReadWrite(medium, 100 << 20, 8, context); }), shortText);
  }

  platform::Drive medium = drive;
  medium.readOnly = true;
  CorruptingIo secondReadingDiffers;
  secondReadingDiffers.fromRead = 1;
  const DrvContext faulty{root, secondReadingDiffers, space};
  EXPECT_THAT(failureOf([&] { sequentialReadWrite(medium, 5000, faulty); }),
              ::testing::MatchesRegex("Data compare error on drive C: \\(two readings of .*/track0[12]\\.dat "
                                      "differ at byte 2500\\)"));

  std::filesystem::remove_all(fixture.mountPoint() + "/folder");
  std::filesystem::remove(fixture.mountPoint() + "/track01.dat");
  EXPECT_EQ(failureOf([&] { sequentialReadWrite(medium, 5000, context); }),
            "The medium in drive C: is read-only and holds no readable data to test");
}

TEST(TestPattern, AnyRangeReadsTheSameBytesAndEveryFlippedByteIsFound) {
  const TestPattern pattern(42);
  std::vector<unsigned char> whole(5 * 4096 + 300);
  pattern.fill(0, whole.data(), whole.size());
  for (uint64_t offset : {uint64_t{0}, uint64_t{1}, uint64_t{4095}, uint64_t{4096}, uint64_t{10001}}) {
    std::vector<unsigned char> part(9000);
    pattern.fill(offset, part.data(), part.size());
    EXPECT_EQ(0, std::memcmp(part.data(), whole.data() + offset, part.size())) << offset;
    EXPECT_EQ(pattern.firstMismatch(offset, part.data(), part.size()), part.size());
    for (size_t flip : {size_t{0}, size_t{17}, size_t{4095 - offset % 4096}, size_t{8999}}) {
      part[flip] ^= 0x80;
      EXPECT_EQ(pattern.firstMismatch(offset, part.data(), part.size()), flip) << offset << "+" << flip;
      part[flip] ^= 0x80;
    }
  }
  // Blocks of one test, and the same block of two tests, never hold the same bytes.
  EXPECT_NE(0, std::memcmp(whole.data(), whole.data() + 4096, 4096));
  std::vector<unsigned char> other(4096);
  TestPattern(43).fill(0, other.data(), other.size());
  EXPECT_NE(0, std::memcmp(whole.data(), other.data(), 4096));
}

// Transfer buffers are aligned for direct I/O, and large ones are in memory when they are
// made rather than at their first touch in the middle of a test.
TEST(AlignedBufferTest, BuffersAreAlignedAndLargeOnesCommittedWhenMade) {
  for (const size_t size : {size_t{4096}, size_t{4} << 20, (size_t{3} << 20) + 4096}) {
    SCOPED_TRACE(size);
    AlignedBuffer buffer(size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % kDirectAlignment, 0u);
    if (size >= (size_t{2} << 20)) {
      std::vector<unsigned char> resident(size / 4096);
      ASSERT_EQ(::mincore(buffer.data(), size, resident.data()), 0) << std::strerror(errno);
      EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char page) { return (page & 1) == 0; }), 0);
    }
    std::memset(buffer.data(), 0xA5, size);
  }
}

TEST(TrackGeometry, FloppiesKeepTheirGeometryOtherDevicesCountMebibyteTracks) {
  struct Case {
    uint64_t bytes;
    int32_t tracks;
    uint64_t trackBytes;
  };
  for (const Case& c : {Case{1474560, 160, 9216}, Case{737280, 160, 4608}, Case{368640, 80, 4608},
                        Case{(uint64_t{3} << 20) + 5, 3, 1 << 20}, Case{100, 1, 1 << 20},
                        Case{uint64_t{1} << 40, 1 << 20, 1 << 20},
                        Case{uint64_t{1} << 62, std::numeric_limits<int32_t>::max(), 1 << 20}}) {
    SCOPED_TRACE(c.bytes);
    const auto geometry = trackGeometry(c.bytes);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->tracks, c.tracks);
    EXPECT_EQ(geometry->trackBytes, c.trackBytes);
  }
  EXPECT_FALSE(trackGeometry(0));
}

TEST_F(DriveKernelTest, SeeksReadOneBlockAtTheTrackStartOfTheDeviceImage) {
  const std::string image = fixture.makeDeviceImage(8 << 20);
  const std::string before = hvx::testing::readWholeFile(image);
  EXPECT_EQ(trackCount(drive, context), 8);
  for (int32_t track : {0, 3, 7}) {
    io = RecordingIo{};
    seekTrack(drive, track, context);
    ASSERT_EQ(io.reads.size(), 1u);
    EXPECT_EQ(io.reads[0].offset, off_t{track} << 20);
    EXPECT_EQ(io.reads[0].length, 4096u);
  }
  EXPECT_EQ(failureOf([&] { seekTrack(drive, 8, context); }), "Track 8 is outside drive C: (tracks 0 to 7)");
  EXPECT_EQ(failureOf([&] { seekTrack(drive, -1, context); }), "Track -1 is outside drive C: (tracks 0 to 7)");
  EXPECT_TRUE(io.writes.empty());
  EXPECT_EQ(hvx::testing::readWholeFile(image), before);  // nothing ever writes to the device
}

TEST_F(DriveKernelTest, AFloppyImageSeeksWithinItsRealTracks) {
  fixture.makeDeviceImage(1474560);
  EXPECT_EQ(trackCount(drive, context), 160);
  seekTrack(drive, 159, context);
  ASSERT_EQ(io.reads.size(), 1u);
  EXPECT_LE(io.reads[0].offset, 159 * 9216);
  EXPECT_GT(io.reads[0].offset + static_cast<off_t>(io.reads[0].length), 159 * 9216);
}

// The hint after a refused open names a cause the user can act on: the group only for a user
// whom the file permissions stop; root, or anyone refused whatever the permissions (EPERM, as
// a virtual machine's device policy answers), is told the system keeps the device back.
TEST(DeviceOpenHint, FitsTheCauseAndTheUser) {
  const std::string group = "usually given to root or the disk group";
  const std::string evenRoot = "the system refuses this device even to root";
  const std::string anyRights = "the system refuses this device whatever its file permissions";
  struct Case {
    int error;
    bool asRoot;
    std::string expected;   // a part of the hint
  };
  for (const Case& c : std::vector<Case>{{EACCES, false, group},
                                         {EACCES, true, evenRoot},
                                         {EPERM, true, evenRoot},
                                         {EPERM, false, anyRights},
                                         {EBUSY, true, "another program holds the device"},
                                         {ENXIO, false, "the device is missing"}}) {
    SCOPED_TRACE(std::to_string(c.error) + (c.asRoot ? " as root" : " as a user"));
    const std::string hint = deviceOpenHint(c.error, c.asRoot);
    EXPECT_THAT(hint, HasSubstr(c.expected));
    if (c.expected != group) EXPECT_THAT(hint, Not(HasSubstr("disk group")));
  }
  EXPECT_EQ(deviceOpenHint(EIO, true), "");
}

TEST_F(DriveKernelTest, ADeviceThatCannotBeReadGivesAClearText) {
  // No image: the track count falls back to the size sysfs gives, the seek cannot read.
  EXPECT_EQ(trackCount(drive, context), 8);  // 16384 sectors
  EXPECT_THAT(failureOf([&] { seekTrack(drive, 0, context); }),
              HasSubstr("Cannot find the device /dev/sda1 of drive C:"));

  // A device node that is no disk is never opened.
  std::filesystem::create_directories(fixture.rootPath() + "/dev");
  ASSERT_EQ(::mkfifo((fixture.rootPath() + "/dev/sda1").c_str(), 0600), 0);
  EXPECT_EQ(failureOf([&] { seekTrack(drive, 0, context); }),
            "The device /dev/sda1 of drive C: is not a block device");

  std::filesystem::remove(fixture.rootPath() + "/dev/sda1");
  fixture.makeDeviceImage(4 << 20);
  FailingIo failing;
  failing.failReads = true;
  const DrvContext faulty{root, failing, space};
  EXPECT_EQ(failureOf([&] { seekTrack(drive, 3, faulty); }), "Read error on drive C: at track 3: Input/output error");

  platform::Drive noDevice = drive;
  noDevice.device.clear();
  EXPECT_EQ(failureOf([&] { seekTrack(noDevice, 0, context); }), "No device is known for drive C:");
  fixture.makeDeviceImage(0);
  EXPECT_EQ(failureOf([&] { seekTrack(drive, 0, context); }), "No disk in drive C:");
}

// The tree's device is a link to a disk image outside the tree (a read-only file of the test's
// own), by its absolute path or out by "..": links are followed inside the tree, so the image
// is never read, and the drive's device is not found there.
TEST_F(DriveKernelTest, ALinkOutOfTheTreeNeverLeadsToADevice) {
  const hvx::testing::TempDir outside;
  const std::string image = outside.path() + "/disk.img";
  hvx::testing::writeWholeFile(image, std::string(3 << 20, 'X'));   // 3 tracks, where sysfs says 8
  std::filesystem::permissions(image, std::filesystem::perms::owner_read);
  std::filesystem::create_directories(fixture.rootPath() + "/dev");
  const std::string device = fixture.rootPath() + "/dev/sda1";
  for (const std::string& target : {image, "../../../../../../../.." + image}) {
    SCOPED_TRACE(target);
    std::filesystem::remove(device);
    std::filesystem::create_symlink(target, device);
    io = RecordingIo{};
    EXPECT_EQ(trackCount(drive, context), 8) << "the size sysfs gives, not the image's";
    EXPECT_THAT(failureOf([&] { seekTrack(drive, 0, context); }),
                HasSubstr("Cannot find the device /dev/sda1 of drive C: (No such file or directory"));
    EXPECT_TRUE(io.reads.empty());
  }
  // The control: the same image inside the tree is the drive's device.
  std::filesystem::remove(device);
  std::filesystem::copy_file(image, device);
  EXPECT_EQ(trackCount(drive, context), 3);
}

}  // namespace
}  // namespace hvx::drv

namespace hvx::drv {
namespace {

// The library's session: the drive map kept between calls and built again when the drives
// change; the device kept open from seek to seek while it is still the same device.
TEST(DriveSessionTest, AChangeOfTheDrivesBetweenTwoStepsIsSeen) {
  hvx::testing::DriveFixture fixture;
  DriveSession session{platform::SysRoot(fixture.rootPath())};
  EXPECT_EQ(session.locate(2).mountPoint, hvx::testing::DriveFixture::kMountPointInTree);
  const std::string mounts = hvx::testing::readWholeFile(fixture.rootPath() + "/proc/self/mountinfo");

  // Unmounted between two steps: C: is gone; mounted again: it is back.
  hvx::testing::writeWholeFile(fixture.rootPath() + "/proc/self/mountinfo",
                               "22 1 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n");
  EXPECT_THROW(session.locate(2), DrvFailure);
  hvx::testing::writeWholeFile(fixture.rootPath() + "/proc/self/mountinfo", mounts);
  EXPECT_EQ(session.locate(2).letter, 'C');

  // A stick plugged in, not mounted: it becomes D: at once.
  EXPECT_THROW(session.locate(3), DrvFailure);
  hvx::testing::writeWholeFile(fixture.rootPath() + "/sys/block/sdb/dev", "8:16\n");
  hvx::testing::writeWholeFile(fixture.rootPath() + "/sys/block/sdb/removable", "1\n");
  const platform::Drive stick = session.locate(3);
  EXPECT_EQ(stick.device, "/dev/sdb");
  EXPECT_EQ(stick.type, platform::kDriveRemovable);
  EXPECT_EQ(stick.mountPoint, "");

  // The files watched are replaced rather than rewritten: a mount table put in place by a
  // rename, the block device folder moved away (and kept) and made again without the stick.
  const std::string table = fixture.rootPath() + "/proc/self/mountinfo";
  hvx::testing::writeWholeFile(table + ".new", "22 1 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n");
  std::filesystem::rename(table + ".new", table);
  EXPECT_EQ(session.locate(2).device, "/dev/sdb");  // the stick is the only drive left
  hvx::testing::writeWholeFile(table + ".new", mounts);
  std::filesystem::rename(table + ".new", table);
  EXPECT_EQ(session.locate(2).mountPoint, hvx::testing::DriveFixture::kMountPointInTree);
  const std::string block = fixture.rootPath() + "/sys/block";
  std::filesystem::rename(block, block + ".old");
  std::filesystem::copy(block + ".old", block, std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(block + "/sdb");
  EXPECT_THROW(session.locate(3), DrvFailure);
}

TEST(DriveSessionTest, TheDeviceStaysOpenFromSeekToSeekWhileItIsTheSameDevice) {
  hvx::testing::DriveFixture fixture;
  fixture.makeDeviceImage(8 << 20);
  DriveSession session{platform::SysRoot(fixture.rootPath())};
  BlockIo io;
  const SpaceProbe space;
  const DrvContext context{session.root(), io, space, &session};
  const platform::Drive drive = session.locate(2);
  EXPECT_EQ(trackCount(drive, context), 8);
  const DeviceReader* first = &session.open(drive, session.root());
  const int fd = first->fd();
  seekTrack(drive, 7, context);
  EXPECT_EQ(&session.open(drive, session.root()), first);
  EXPECT_EQ(session.open(drive, session.root()).fd(), fd);

  // The same image grown in place: still the device held, with its new size.
  std::filesystem::resize_file(fixture.rootPath() + "/dev/sda1", 9 << 20);
  EXPECT_EQ(trackCount(drive, context), 9);
  seekTrack(drive, 8, context);
  EXPECT_EQ(session.open(drive, session.root()).fd(), fd);

  // A new medium of another size in its place: opened afresh, with its own tracks.
  std::filesystem::remove(fixture.rootPath() + "/dev/sda1");
  fixture.makeDeviceImage(4 << 20);
  EXPECT_EQ(trackCount(drive, context), 4);
  EXPECT_THROW(seekTrack(drive, 7, context), DrvFailure);
  seekTrack(drive, 3, context);

  // The device gone: the seek says so and why.
  std::filesystem::remove(fixture.rootPath() + "/dev/sda1");
  try {
    seekTrack(drive, 0, context);
    ADD_FAILURE() << "a seek on a missing device passed";
  } catch (const DrvFailure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "Cannot find the device /dev/sda1 of drive C: (No such file or directory; the device is missing: "
              "unplugged or switched off)");
  }
}

}  // namespace
}  // namespace hvx::drv
