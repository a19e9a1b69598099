/*
 * Tests the numbered config files: each number's name and path, and reading them. The system files
 * (hosts, lmhosts) are read through a SysRoot, and the others from the folder set with
 * setConfigFilesFolder. That folder is state shared by every test, so the fixture clears it after
 * each one.
 */
#include "platform/config_files.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace hvx::platform;

namespace {

// Folder of one machine's fixture files: HVX_TEST_FIXTURES when set and non-empty, else the
// build's HVX_FIXTURES_DIR. For example, "/x" and "desktop" give "/x/platform/desktop".
std::string fixture(const std::string& machine) {
  const char* base = std::getenv("HVX_TEST_FIXTURES");
  return std::string(base != nullptr && *base != '\0' ? base : HVX_FIXTURES_DIR) + "/platform/" + machine;
}

class ConfigFilesTest : public ::testing::Test {
 protected:
  // Empties the shared folder so a folder set by one test cannot carry into the next.
  void TearDown() override { setConfigFilesFolder(""); }
};

TEST_F(ConfigFilesTest, NamesAndPathsOfTheFileNumbers) {
  setConfigFilesFolder("/srv/windows/");
  // Numbers outside 1..8 (0, 9, -1) expect an empty name and path. HOSTS and LMHOSTS.SAM expect
  // fixed system paths whatever the folder.
  const struct {
    int32_t id;
    const char* name;
    const char* path;
  } cases[] = {
      {1, "AUTOEXEC.BAT", "/srv/windows/AUTOEXEC.BAT"}, {2, "AUTOEXEC.NT", "/srv/windows/AUTOEXEC.NT"},
      {3, "CONFIG.SYS", "/srv/windows/CONFIG.SYS"},     {4, "CONFIG.NT", "/srv/windows/CONFIG.NT"},
      {5, "SYSTEM.INI", "/srv/windows/SYSTEM.INI"},     {6, "WIN.INI", "/srv/windows/WIN.INI"},
      {7, "HOSTS", "/etc/hosts"},                       {8, "LMHOSTS.SAM", "/etc/samba/lmhosts"},
      {0, "", ""},                                      {9, "", ""},
      {-1, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(configFileName(c.id), c.name) << c.id;
    EXPECT_EQ(configFilePath(c.id), c.path) << c.id;
  }
  // With no folder set, a folder file's path is its bare name, while a system file keeps its full
  // path.
  setConfigFilesFolder("");
  EXPECT_EQ(configFilePath(kConfigWinIni), "WIN.INI");
  EXPECT_EQ(configFilePath(kConfigHosts), "/etc/hosts");
}

TEST_F(ConfigFilesTest, ReadsSystemFilesThroughTheRootAndOthersFromTheFolder) {
  const SysRoot root(fixture("config-files"));
  EXPECT_EQ(readConfigFile(kConfigHosts, root).value_or(""), "127.0.0.1\tlocalhost\n::1\tlocalhost\n");
  EXPECT_FALSE(readConfigFile(kConfigLmhostsSam, root));  // /etc/samba exists, the file does not
  EXPECT_FALSE(readConfigFile(kConfigWinIni, root));      // no folder set: does not exist

  setConfigFilesFolder(fixture("config-files") + "/windows");
  EXPECT_EQ(readConfigFile(kConfigSystemIni, root).value_or(""), "[386Enh]\r\nwoafont=dosapp.fon\r\n");
  EXPECT_EQ(readConfigFile(kConfigWinIni, root).value_or(""), "line1\nline2\nline3\n");
  EXPECT_FALSE(readConfigFile(kConfigConfigSys, root));
  EXPECT_FALSE(readConfigFile(0, root));
  EXPECT_FALSE(readConfigFile(9, root));
  // Larger than allowed counts as unreadable, never as a cut file.
  EXPECT_FALSE(readConfigFile(kConfigWinIni, root, 5));
  // 18 is the exact size of "line1\nline2\nline3\n", so a file exactly at the limit is read whole.
  EXPECT_TRUE(readConfigFile(kConfigWinIni, root, 18));
}

TEST_F(ConfigFilesTest, RelativeFolderIsNeverReadFromTheCurrentFolder) {
  setConfigFilesFolder("windows");
  EXPECT_EQ(configFilePath(kConfigWinIni), "windows/WIN.INI");
  // The path stays relative, yet the read does not resolve it against the process's current
  // folder.
  EXPECT_FALSE(readConfigFile(kConfigWinIni, SysRoot(fixture("config-files"))));
}

}  // namespace
