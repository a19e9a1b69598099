// Saving the settings file: a save that cannot be written is said once, when it fails, and
// nothing else in the settings folder is touched.
#include <QCoreApplication>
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
#include <chrono>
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

// The immutable attribute of a file or folder stops root too; where the file system or the
// rights do not allow it, the case is skipped.
bool setImmutable(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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

struct Entry {
  std::string name;
  mode_t mode = 0;
  ino_t inode = 0;
  std::string content;   // a regular file's, or a link's target
  bool operator==(const Entry&) const = default;
};

// Everything in the folder but the settings file and its lock, as it stands.
std::vector<Entry> entriesBeside(const TempFolder& folder) {
  std::vector<Entry> entries;
  for (const std::string& name : folder.entries()) {
    if (name == "HalvexDesk.ini" || name == "HalvexDesk.ini.lock") continue;
    const std::string path = folder.path() + "/" + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    Entry entry{name, info.st_mode, info.st_ino, ""};
    if (S_ISREG(info.st_mode)) entry.content = ReadFile(path);
    if (S_ISLNK(info.st_mode)) {
      char target[4096] = {};
      entry.content.assign(target, static_cast<size_t>(std::max<ssize_t>(0, ::readlink(path.c_str(), target, sizeof target))));
    }
    entries.push_back(entry);
  }
  return entries;
}

// Nothing beside the settings file is the program's to remove: copies a user keeps by hand
// ("HalvexDesk.ini.backup" has the very form of a save's temporary name), and even a file a
// save cut short may have left, which cannot be told from such a copy.
TEST(SettingsSave, AStartAndItsSavesLeaveEveryOtherFileInTheFolderAsItWas) {
  TempFolder root("hvx-settings-save");
  TempFolder elsewhere("hvx-settings-outside");
  const std::string ini = root.path() + "/HalvexDesk.ini";
  WriteFile(ini, "[Settings]\nUserName=Ana\n");
  const char* copies[] = {"HalvexDesk.ini.backup", "HalvexDesk.ini.before", "HalvexDesk.ini.AbCdEf",
                          "HalvexDesk.ini.bak",    "HalvexDesk.ini.abc123", "Other.ini.AbCdEf"};
  for (const char* name : copies) WriteFile(root.path() + "/" + name, std::string("[Settings]\nUserName=") + name + "\n");
  ASSERT_EQ(::chmod((root.path() + "/HalvexDesk.ini.before").c_str(), 0444), 0);
  ASSERT_EQ(::mkdir((root.path() + "/HalvexDesk.ini.FoLdEr").c_str(), 0700), 0);
  WriteFile(elsewhere.path() + "/notes.txt", "the user's notes\n");
  ASSERT_EQ(::symlink((elsewhere.path() + "/notes.txt").c_str(), (root.path() + "/HalvexDesk.ini.LiNkEd").c_str()), 0);
  ASSERT_EQ(::mkfifo((root.path() + "/HalvexDesk.ini.PiPeSs").c_str(), 0600), 0);
  const std::vector<Entry> before = entriesBeside(root);
  ASSERT_EQ(before.size(), std::size(copies) + 3);

  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi(ui);
  for (const char* user : {"Dana", "Maria"}) {
    IniSettingsStore store(ini);
    store.SaveSetting("Settings", "UserName", user);
    store.sync();
  }
  IniSettingsStore later(ini);
  EXPECT_EQ(later.GetSetting("Settings", "UserName", ""), "Maria");
  EXPECT_TRUE(ui.messageBoxes().empty());
  EXPECT_EQ(entriesBeside(root), before);
  EXPECT_EQ(ReadFile(elsewhere.path() + "/notes.txt"), "the user's notes\n");
}

// A change that cannot be saved is told when it is made (the save follows as soon as the
// event loop runs, as after OK in Tools > Options), not only when the program ends; once, in
// the box that names the file.
TEST(SettingsSave, AChangeThatCannotBeSavedIsToldWhenItIsMade) {
  static int argc = 1;
  static char name[] = "desk_main_settings_save";
  static char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  const struct {
    const char* what;
    std::function<bool(const std::string& ini, bool on)> set;   // false: cannot be done here
  } cases[] = {
      {"an immutable settings file", [](const std::string& ini, bool on) { return setImmutable(ini, on); }},
      {"a read-only settings file and folder",
       [](const std::string& ini, bool on) {
         // Root writes whatever the permission bits say.
         if (::geteuid() == 0) return false;
         const std::string folder = ini.substr(0, ini.rfind('/'));
         return ::chmod(ini.c_str(), on ? 0444 : 0644) == 0 && ::chmod(folder.c_str(), on ? 0555 : 0755) == 0;
       }},
  };
  size_t ran = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder root("hvx-settings-save");
    const std::string ini = root.path() + "/HalvexDesk.ini";
    WriteFile(ini, "[Settings]\nUserName=Ana\n");
    if (!c.set(ini, true)) continue;
    ++ran;
    platform::fakes::RecordingUi ui;
    platform::fakes::ScopedUi scopedUi(ui);
    {
      IniSettingsStore store(ini);
      for (const char* key : {"UserName", "UserCompany", "UserCity"}) store.SaveSetting("Settings", key, "Dana");
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (ui.messageBoxes().empty() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
      }
      ASSERT_EQ(ui.messageBoxes().size(), 1u) << "not told while the program runs";
      EXPECT_EQ(boxesSaying(ui, "The settings could not be saved to " + ini), 1u) << ui.messageBoxes()[0].text;
      store.SaveSetting("Settings", "UserZip", "12345");
      QCoreApplication::processEvents();
    }
    EXPECT_EQ(ui.messageBoxes().size(), 1u) << "told once";
    c.set(ini, false);
    EXPECT_EQ(ReadFile(ini), "[Settings]\nUserName=Ana\n") << "the file stays as it was";
  }
  if (ran == 0) GTEST_SKIP() << "neither the immutable attribute nor the permission bits stop a save here";
}

}  // namespace
}  // namespace hvx::desk
