#include "platform/sysroot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using hvx::platform::SysRoot;

namespace {

class SysRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("hvx-sysroot-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sys/class/net/eth0");
    fs::create_directories(dir_ / "sys/bus/pci/drivers/e1000e");
    put("proc/meminfo", "MemTotal:       16318504 kB\nMemFree: 1 kB\n");
    put("sys/class/net/eth0/mtu", "1500\n");
    put("sys/class/net/eth0/blank", "  \n");
    put("sys/class/net/eth0/crlf", "up \t\r\nsecond\n");
    fs::create_directory_symlink("../../../bus/pci/drivers/e1000e/", dir_ / "sys/class/net/eth0/driver");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void put(const std::string& relative, const std::string& text) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative) << text;
  }
  fs::path dir_;
};

TEST_F(SysRootTest, MapsSystemPathsIntoTheRoot) {
  const SysRoot root(dir_.string() + "/");
  EXPECT_EQ(root.root(), dir_.string());
  EXPECT_FALSE(root.isLive());
  EXPECT_EQ(root.path("/proc/meminfo"), dir_.string() + "/proc/meminfo");
  EXPECT_TRUE(root.exists("/proc/meminfo"));
  EXPECT_TRUE(root.isDirectory("/sys/class/net"));
  EXPECT_FALSE(root.isDirectory("/proc/meminfo"));
  EXPECT_FALSE(root.exists("/etc/hosts"));

  const SysRoot live;
  EXPECT_TRUE(live.isLive());
  EXPECT_EQ(live.path("/proc/meminfo"), "/proc/meminfo");
  EXPECT_EQ(SysRoot("").root(), "/");
}

TEST_F(SysRootTest, ReadsFilesLinesAndTruncatesAtTheLimit) {
  const SysRoot root(dir_.string());
  EXPECT_EQ(root.readFile("/proc/meminfo").value_or(""), "MemTotal:       16318504 kB\nMemFree: 1 kB\n");
  EXPECT_EQ(root.readFile("/proc/meminfo", 8).value_or(""), "MemTotal");
  EXPECT_EQ(root.readLine("/proc/meminfo").value_or(""), "MemTotal:       16318504 kB");
  EXPECT_EQ(root.readLine("/sys/class/net/eth0/crlf").value_or(""), "up");
  EXPECT_EQ(root.readLine("/sys/class/net/eth0/blank").value_or("x"), "");
  EXPECT_FALSE(root.readFile("/proc/missing"));
  EXPECT_FALSE(root.readLine("/proc/missing"));
  // A folder is no file.
  EXPECT_FALSE(root.readLine("/sys/class/net"));
}

TEST_F(SysRootTest, ReadsIntegersInDecimalAndHex) {
  const SysRoot root(dir_.string());
  const struct {
    const char* text;
    std::optional<long long> value;
  } cases[] = {
      {"1500\n", 1500},     {"  42  \n", 42},   {"-7\n", -7},     {"0x1F\n", 31},  {"0X10", 16},
      {"010\n", 10},        {"0\n", 0},         {"12abc\n", {}},  {"0x\n", {}},    {"\n", {}},
      {"abc\n", {}},        {"99999999999999999999\n", {}},       {"3 4\n", {}},
  };
  for (const auto& c : cases) {
    put("sys/value", c.text);
    EXPECT_EQ(root.readInteger("/sys/value"), c.value) << "text: " << c.text;
  }
  EXPECT_FALSE(root.readInteger("/sys/none"));
}

TEST_F(SysRootTest, ListsSortedAndReadsLinks) {
  const SysRoot root(dir_.string());
  EXPECT_EQ(root.list("/sys/class/net/eth0"), (std::vector<std::string>{"blank", "crlf", "driver", "mtu"}));
  EXPECT_TRUE(root.list("/sys/nothing").empty());
  EXPECT_EQ(root.readLink("/sys/class/net/eth0/driver").value_or(""), "../../../bus/pci/drivers/e1000e/");
  EXPECT_EQ(root.linkBaseName("/sys/class/net/eth0/driver").value_or(""), "e1000e");
  EXPECT_FALSE(root.readLink("/sys/class/net/eth0/mtu"));
  EXPECT_FALSE(root.linkBaseName("/sys/class/net/eth0/mtu"));
  // A link is followed when reading through it.
  EXPECT_TRUE(root.isDirectory("/sys/class/net/eth0/driver"));
}

TEST_F(SysRootTest, ProcessWideRootCanBeReplacedAndRestored) {
  const SysRoot fixture(dir_.string());
  const std::string before = SysRoot::system().root();
  SysRoot::setSystem(&fixture);
  EXPECT_EQ(&SysRoot::system(), &fixture);
  SysRoot::setSystem(nullptr);
  EXPECT_EQ(SysRoot::system().root(), before);
}

}  // namespace
