// Saving the settings file: a save that cannot be written is said once, and what a save cut
// short left behind is removed at the next opening, and nothing else.
#include <QLockFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "desk/main/settings_store.h"
#include "platform/fakes/recording_ui.h"
#include "tests/support/temp_folder.h"

namespace hvx::desk {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

size_t boxesSaying(const platform::fakes::RecordingUi& ui, const std::string& text) {
  size_t n = 0;
  for (const auto& box : ui.messageBoxes()) n += box.text.find(text) != std::string::npos ? 1 : 0;
  return n;
}

// Saves go on failing through several changes, explicit saves and the save at the end: the
// user hears of it once, in a box that names the file. `stop` makes the saves fail from then on,
// `allow` lets them through again once the store is gone.
void expectOneFailureBox(const std::string& ini, const std::function<void()>& stop, const std::function<void()>& allow) {
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi(ui);
  {
    IniSettingsStore store(ini);
    ASSERT_TRUE(ui.messageBoxes().empty()) << ui.messageBoxes()[0].text;
    stop();
    store.SaveSetting("Settings", "UserName", "Dana");
    store.sync();
    store.SaveSetting("Settings", "MainWidth", "9000");
    store.sync();
    store.SaveSetting("Settings", "MainTop", "12");
  }
  allow();
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(boxesSaying(ui, "The settings could not be saved to " + ini), 1u) << ui.messageBoxes()[0].text;
  EXPECT_EQ(ReadFile(ini), "[Settings]\nUserName=Ana\n") << "the file stays as it was";
}

// The immutable attribute stops root too; where the file system or the rights do not allow it,
// the case is skipped.
bool setImmutable(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

TEST(SettingsSave, AnImmutableSettingsFolderIsToldOnce) {
  TempFolder root("hvx-settings-save");
  const std::string ini = root.path() + "/HalvexDesk.ini";
  WriteFile(ini, "[Settings]\nUserName=Ana\n");
  if (!setImmutable(root.path(), true)) GTEST_SKIP() << "the immutable attribute cannot be set here: " << std::strerror(errno);
  ASSERT_TRUE(setImmutable(root.path(), false));
  expectOneFailureBox(ini, [&] { setImmutable(root.path(), true); }, [&] { setImmutable(root.path(), false); });
}

// A disk that takes no more: the process may write no file past 16 bytes.
TEST(SettingsSave, ASaveTheDiskCannotTakeIsToldOnce) {
  TempFolder root("hvx-settings-save");
  const std::string ini = root.path() + "/HalvexDesk.ini";
  WriteFile(ini, "[Settings]\nUserName=Ana\n");
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
  expectOneFailureBox(
      ini,
      [&] {
        rlimit small = before;
        small.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &small);
      },
      [&] { ::setrlimit(RLIMIT_FSIZE, &before); });
  ::signal(SIGXFSZ, oldSignal);
}

TEST(SettingsSave, AReadOnlySettingsFolderIsToldOnce) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not stop a save";
  TempFolder root("hvx-settings-save");
  const std::string ini = root.path() + "/HalvexDesk.ini";
  WriteFile(ini, "[Settings]\nUserName=Ana\n");
  expectOneFailureBox(
      ini,
      [&] {
        ::chmod(ini.c_str(), 0444);
        ::chmod(root.path().c_str(), 0555);
      },
      [&] { ::chmod(root.path().c_str(), 0755); });
}

TEST(SettingsSave, SavesThatSucceedSayNothing) {
  TempFolder root("hvx-settings-save");
  const std::string ini = root.path() + "/HalvexDesk.ini";
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi(ui);
  {
    IniSettingsStore store(ini);
    store.SaveSetting("Settings", "UserName", "Dana");
    store.sync();
  }
  EXPECT_TRUE(ui.messageBoxes().empty());
  EXPECT_EQ(IniSettingsStore(ini).GetSetting("Settings", "UserName", ""), "Dana");
}

// Only "HalvexDesk.ini." and six letters, a regular file of the user's, beside the settings file.
TEST(SettingsSave, AnInterruptedSavesTemporaryFileIsRemovedAtTheNextOpening) {
  TempFolder root("hvx-settings-save");
  TempFolder elsewhere("hvx-settings-outside");
  const std::string ini = root.path() + "/HalvexDesk.ini";
  WriteFile(ini, "[Settings]\nUserName=Ana\n");
  const std::string outside = elsewhere.path() + "/notes.txt";
  WriteFile(outside, "the user's notes\n");
  WriteFile(root.path() + "/HalvexDesk.ini.AbCdEf", "[Settings]\nUserNa");
  WriteFile(root.path() + "/HalvexDesk.ini.QwErTy", "[Settings]\n");
  ASSERT_EQ(::chmod((root.path() + "/HalvexDesk.ini.QwErTy").c_str(), 0444), 0);   // a read-only file's save
  const char* kept[] = {"HalvexDesk.ini.bak", "HalvexDesk.ini.abc123", "HalvexDesk.ini.AbCdEfG", "HalvexDesk.iniAbCdEf",
                        "Other.ini.AbCdEf", "HalvexDesk.ini.AbCdE"};
  for (const char* name : kept) WriteFile(root.path() + "/" + name, "kept\n");
  ASSERT_EQ(::mkdir((root.path() + "/HalvexDesk.ini.FoLdEr").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (root.path() + "/HalvexDesk.ini.LiNkEd").c_str()), 0);
  ASSERT_EQ(::mkfifo((root.path() + "/HalvexDesk.ini.PiPeSs").c_str(), 0600), 0);
  WriteFile(elsewhere.path() + "/HalvexDesk.ini.XyZxYz", "another folder's\n");

  IniSettingsStore store(ini);
  EXPECT_EQ(store.GetSetting("Settings", "UserName", ""), "Ana");
  std::vector<std::string> expected = {"HalvexDesk.ini", "HalvexDesk.ini.FoLdEr", "HalvexDesk.ini.LiNkEd",
                                       "HalvexDesk.ini.PiPeSs"};
  for (const char* name : kept) expected.emplace_back(name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(root.entries(), expected);
  EXPECT_EQ(ReadFile(outside), "the user's notes\n");
  EXPECT_EQ(ReadFile(elsewhere.path() + "/HalvexDesk.ini.XyZxYz"), "another folder's\n");
}

// While a save is under way (its lock held) its temporary file is in use, not left behind.
TEST(SettingsSave, ATemporaryFileIsKeptWhileASaveHoldsTheLock) {
  TempFolder root("hvx-settings-save");
  const std::string ini = root.path() + "/HalvexDesk.ini";
  WriteFile(ini, "[Settings]\nUserName=Ana\n");
  const std::string saving = root.path() + "/HalvexDesk.ini.SaVinG";
  WriteFile(saving, "[Settings]\n");
  {
    QLockFile lock(QString::fromStdString(ini + ".lock"));
    ASSERT_TRUE(lock.tryLock(0));
    IniSettingsStore store(ini);
    EXPECT_EQ(ReadFile(saving), "[Settings]\n");
  }
  IniSettingsStore later(ini);
  EXPECT_EQ(ReadFile(saving), "") << "removed once no save is under way";
  struct stat info {};
  EXPECT_NE(::lstat(saving.c_str(), &info), 0);
}

}  // namespace
}  // namespace hvx::desk
