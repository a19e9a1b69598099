// libHalvexDRV.so as a caller binds it: by name, with drive C: of a fixture system tree.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "outside/drv/halvex_drv.h"
#include "tests/outside/drive_fixture.h"

namespace {

// The library reads the system tree's location once, at its first use, and stays loaded: one
// fixture tree serves every test of the process.
class DrvLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixture = new hvx::testing::DriveFixture;
    fixture->makeDeviceImage(8 << 20);
    ::setenv("HVX_SYSROOT", fixture->rootPath().c_str(), 1);
    const std::string path = hvx::testing::binDir() + "/libHalvexDRV.so";
    handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  static void TearDownTestSuite() {
    delete fixture;
    fixture = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(handle, nullptr) << ::dlerror();
    tracksNo = bind<HXDT_DRVGetTracksNo_t>("HXDT_DRVGetTracksNo");
    seekTrack = bind<HXDT_DRVSeekTrack_t>("HXDT_DRVSeekTrack");
    sequential = bind<HXDT_DRVSequentialReadWrite_t>("HXDT_DRVSequentialReadWrite");
    random = bind<HXDT_DRVRandomReadWrite_t>("HXDT_DRVRandomReadWrite");
    lastError = bind<HXDT_DRVGetLastErrorDescription_t>("HXDT_DRVGetLastErrorDescription");
  }

  template <typename F>
  F bind(const char* name) {
    auto function = reinterpret_cast<F>(::dlsym(handle, name));
    EXPECT_NE(function, nullptr) << name;
    return function;
  }

  std::string lastErrorText() {
    std::unique_ptr<char, decltype(&std::free)> text(lastError(), &std::free);
    return text ? std::string(text.get()) : std::string("<null>");
  }

  static inline hvx::testing::DriveFixture* fixture = nullptr;
  static inline void* handle = nullptr;
  HXDT_DRVGetTracksNo_t tracksNo = nullptr;
  HXDT_DRVSeekTrack_t seekTrack = nullptr;
  HXDT_DRVSequentialReadWrite_t sequential = nullptr;
  HXDT_DRVRandomReadWrite_t random = nullptr;
  HXDT_DRVGetLastErrorDescription_t lastError = nullptr;
};

TEST_F(DrvLibraryTest, TheFiveExportsWorkOnDriveC) {
  EXPECT_EQ(tracksNo(2), 8);
  EXPECT_EQ(seekTrack(2, 0), 1);
  EXPECT_EQ(seekTrack(2, 7), 1);
  EXPECT_EQ(sequential(2, 256 * 1024), 1);
  EXPECT_EQ(random(2, 256 * 1024, 20), 1);
  EXPECT_EQ(lastErrorText(), "");
  EXPECT_TRUE(fixture->mountEntries().empty());
}

TEST_F(DrvLibraryTest, FailuresReturnZeroAndTheirTextUntilTheNextCall) {
  EXPECT_EQ(seekTrack(2, 8), 0);
  EXPECT_EQ(lastErrorText(), "Track 8 is outside drive C: (tracks 0 to 7)");
  EXPECT_EQ(lastErrorText(), "Track 8 is outside drive C: (tracks 0 to 7)");  // reading keeps it
  EXPECT_EQ(tracksNo(3), 0);
  EXPECT_EQ(lastErrorText(), "There is no drive D:");
  EXPECT_EQ(sequential(2, -1), 0);
  EXPECT_EQ(lastErrorText(), "Wrong test file size: -1 bytes");
  EXPECT_EQ(random(-1, 4096, 1), 0);
  EXPECT_EQ(lastErrorText(), "Wrong drive number: -1");
  EXPECT_EQ(seekTrack(2, 1), 1);
  EXPECT_EQ(lastErrorText(), "");
}

// The library keeps its drive map between calls, yet a drive unmounted between two seek steps
// is seen at the next step, and seen again when it comes back.
TEST_F(DrvLibraryTest, ADriveMapChangeBetweenTwoStepsIsSeen) {
  const std::string table = fixture->rootPath() + "/proc/self/mountinfo";
  const std::string mounted = hvx::testing::readWholeFile(table);
  EXPECT_EQ(seekTrack(2, 1), 1);
  hvx::testing::writeWholeFile(table, "22 1 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n");
  EXPECT_EQ(seekTrack(2, 1), 0);
  EXPECT_EQ(lastErrorText(), "There is no drive C:");
  hvx::testing::writeWholeFile(table, mounted);
  EXPECT_EQ(seekTrack(2, 1), 1);
  EXPECT_EQ(sequential(2, 8192), 1);
}

}  // namespace
