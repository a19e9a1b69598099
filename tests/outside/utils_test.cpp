// HVXUtils: installed programs from a package database tree, invalid menu shortcuts from
// application folders, the deletion rules, and the exports' buffer contract.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "cleanup/library_lists.h"
#include "outside/utils/installed_programs.h"
#include "outside/utils/menu_shortcuts.h"
#include "platform/item_list.h"
#include "platform/sysroot.h"
#include "tests/support/package_database.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using hvx::testsupport::ScopedEnv;
using hvx::testsupport::TempFolder;

namespace hvx::utils {
namespace {

std::string fixture(const std::string& name) {
  return std::string(std::getenv("HVX_TEST_FIXTURES")) + "/outside/utils/" + name;
}

TEST(InstalledPrograms, OnlyInstalledPackagesWithPlainNamesInDatabaseOrder) {
  const auto programs = installedPrograms(platform::SysRoot(fixture("sysroot")));
  ASSERT_EQ(programs.size(), 3u);
  EXPECT_EQ(programs[0].name, "bash 5.2.15-2+b2");
  EXPECT_EQ(programs[0].key, "bash:amd64");
  EXPECT_EQ(programs[0].uninstall, "apt-get remove bash:amd64");
  EXPECT_EQ(programs[1].key, "tzdata") << "architecture-independent packages need no suffix";
  EXPECT_EQ(programs[2].key, "libc6:i386");
  EXPECT_TRUE(installedPrograms(platform::SysRoot("/nonexistent-root")).empty());
}

// The user's application folder as a copy of the fixture, the system folders empty, and a PATH
// on which "sh" is found.
class Shortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(fs::path(userApps()).parent_path());
    fs::copy(fixture("applications"), userApps(), fs::copy_options::recursive);
  }
  std::string userApps() const { return (fs::path(home_.path()) / "data/applications").string(); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& s : invalidShortcuts()) out.push_back(fs::relative(s.path, userApps()).string() + " -> " + s.target);
    return out;
  }

  TempFolder home_{"hvx-utils"};
  TempFolder systemDirs_{"hvx-utils-sys"};
  ScopedEnv homeEnv_{"HOME", home_.path().c_str()};
  ScopedEnv dataHome_{"XDG_DATA_HOME", (home_.path() + "/data").c_str()};
  ScopedEnv dataDirs_{"XDG_DATA_DIRS", systemDirs_.path().c_str()};
  ScopedEnv path_{"PATH", "/usr/bin:/bin"};
};

TEST_F(Shortcuts, MissingProgramsOfApplicationEntriesAreListed) {
  EXPECT_EQ(names(), (std::vector<std::string>{
                         "broken.desktop -> /nonexistent/halvex-gone",
                         "env.desktop -> halvex-env-gone",
                         "kde/old.desktop -> halvex-kde-gone",
                         "quoted.desktop -> /opt/no such dir/halvex app",
                         "tryexec.desktop -> halvex-missing-tryexec",
                     }));
}

TEST_F(Shortcuts, ADirectoryLinkLoopAndAnUnreadableFolderEndOnlyTheirBranch) {
  fs::create_directory_symlink(userApps(), userApps() + "/loop");
  fs::create_directories(userApps() + "/locked");
  hvx::testsupport::WriteFile(userApps() + "/locked/x.desktop", "[Desktop Entry]\nExec=halvex-locked-gone\n");
  ::chmod((userApps() + "/locked").c_str(), 0);
  const auto found = names();
  ::chmod((userApps() + "/locked").c_str(), 0700);
  EXPECT_EQ(found.size(), 5u + (::geteuid() == 0 ? 1u : 0u)) << "root reads the locked folder; nobody follows the link";
}

// A desktop entry that is a link counts only when it leads to a regular file. A link to a FIFO
// once blocked the listing for ever (and with it the window and the tested side); the guard
// below opens the FIFO's other end when the listing has not returned in time, so a fault fails
// the test instead of hanging it.
TEST_F(Shortcuts, LinksToAFifoADeviceOrAFolderAreSkippedWithoutWaiting) {
  const std::string fifo = home_.path() + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, userApps() + "/fifo.desktop");
  fs::create_symlink("/dev/null", userApps() + "/device.desktop");
  fs::create_directories(home_.path() + "/folder.desktop.d");
  fs::create_directory_symlink(home_.path() + "/folder.desktop.d", userApps() + "/folder.desktop");
  // A link to a regular invalid entry is still read and listed.
  hvx::testsupport::WriteFile(home_.path() + "/real.entry", "[Desktop Entry]\nExec=halvex-linked-gone\n");
  fs::create_symlink(home_.path() + "/real.entry", userApps() + "/viaLink.desktop");

  // Paths as listed, not resolved: the entry that is a link is listed under its own name.
  auto listing = std::async(std::launch::async, [this] {
    std::vector<std::string> out;
    for (const auto& s : invalidShortcuts()) out.push_back(s.path.substr(userApps().size() + 1) + " -> " + s.target);
    return out;
  });
  if (listing.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the listing waits on the FIFO";
    for (int i = 0; i < 2; ++i) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));   // let it go
  }
  EXPECT_EQ(listing.get(), (std::vector<std::string>{
                               "broken.desktop -> /nonexistent/halvex-gone",
                               "env.desktop -> halvex-env-gone",
                               "kde/old.desktop -> halvex-kde-gone",
                               "quoted.desktop -> /opt/no such dir/halvex app",
                               "tryexec.desktop -> halvex-missing-tryexec",
                               "viaLink.desktop -> halvex-linked-gone",
                           }));
}

TEST_F(Shortcuts, DeletionOnlyOfTheUsersOwnInvalidShortcuts) {
  // A sound entry, a file outside the user's folder and a link are refused.
  EXPECT_FALSE(deleteInvalidShortcut(userApps() + "/good.desktop"));
  const std::string outside = systemDirs_.path() + "/applications/broken.desktop";
  fs::create_directories(fs::path(outside).parent_path());
  fs::copy_file(userApps() + "/broken.desktop", outside);
  EXPECT_FALSE(deleteInvalidShortcut(outside));
  EXPECT_TRUE(fs::exists(outside));
  fs::create_symlink(outside, userApps() + "/linked.desktop");
  EXPECT_FALSE(deleteInvalidShortcut(userApps() + "/linked.desktop"));
  EXPECT_TRUE(fs::exists(outside));
  // An entry mended since it was listed stays.
  hvx::testsupport::WriteFile(userApps() + "/mended.desktop", "[Desktop Entry]\nType=Application\nExec=sh\n");
  EXPECT_FALSE(deleteInvalidShortcut(userApps() + "/mended.desktop"));

  EXPECT_TRUE(deleteInvalidShortcut(userApps() + "/kde/old.desktop"));
  EXPECT_FALSE(fs::exists(userApps() + "/kde/old.desktop"));
  EXPECT_TRUE(fs::exists(userApps() + "/good.desktop"));
}

// The flat exports, loaded as a caller loads them.
class Exports : public Shortcuts {
 protected:
  // The system tree whose package database the library reads.
  virtual std::string systemRoot() { return fixture("sysroot"); }
  void SetUp() override {
    Shortcuts::SetUp();
    // The library reads the package database through its own system root, set by the variable
    // at its first use.
    sysroot_ = std::make_unique<ScopedEnv>("HVX_SYSROOT", systemRoot().c_str());
    const std::string lib = std::string(std::getenv("HVX_BIN_DIR")) + "/libHVXUtils.so";
    handle_ = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << ::dlerror();
    programs_ = reinterpret_cast<Programs>(::dlsym(handle_, "GetAddRemovePrograms"));
    shortcuts_ = reinterpret_cast<ShortcutsFn>(::dlsym(handle_, "GetInvalidStartMenuShortcuts"));
    removeProgram_ = reinterpret_cast<int32_t (*)(const char*, int32_t)>(::dlsym(handle_, "DeleteInvalidARP"));
    ASSERT_TRUE(programs_ && shortcuts_ && removeProgram_);
  }
  void TearDown() override {
    if (handle_) ::dlclose(handle_);
  }
  using Programs = int32_t (*)(char*, int32_t*, char*, int32_t*, char*, int32_t*);
  using ShortcutsFn = int32_t (*)(char*, int32_t*, char*, int32_t*);
  std::unique_ptr<ScopedEnv> sysroot_;
  void* handle_ = nullptr;
  Programs programs_ = nullptr;
  ShortcutsFn shortcuts_ = nullptr;
  int32_t (*removeProgram_)(const char*, int32_t) = nullptr;
};

TEST_F(Exports, ProgramListsComeWholeOrCutAtTheSameWholeItem) {
  std::vector<char> names(200, 'x'), keys(200, 'x'), commands(200, 'x');
  int32_t n = 1, k = 1, c = 1;
  // Not even one item fits: nothing delivered, the lengths the whole lists need.
  EXPECT_EQ(programs_(names.data(), &n, keys.data(), &k, commands.data(), &c), 0);
  EXPECT_EQ(n, static_cast<int32_t>(std::string("bash 5.2.15-2+b2tzdata 2024a-0+deb12u1libc6 2.36-9+deb12u4").size() + 4));
  EXPECT_EQ(names[0], 'x') << "nothing is written into a buffer that is too small";
  n = k = c = 200;
  ASSERT_EQ(programs_(names.data(), &n, keys.data(), &k, commands.data(), &c), 1);
  EXPECT_EQ(platform::splitItemList(std::string(names.data(), n)).size(), 3u);
  EXPECT_EQ(std::string(keys.data(), k), std::string("bash:amd64\0tzdata\0libc6:i386\0\0", 30));
  // Room for two uninstall commands only: every list is cut after its second item.
  n = k = 200;
  c = static_cast<int32_t>(std::string("apt-get remove bash:amd64").size() + std::string("apt-get remove tzdata").size() + 3);
  ASSERT_EQ(programs_(names.data(), &n, keys.data(), &k, commands.data(), &c), 1);
  EXPECT_EQ(std::string(keys.data(), k), std::string("bash:amd64\0tzdata\0\0", 19));
  EXPECT_EQ(platform::splitItemList(std::string(names.data(), n)).size(), 2u);
  EXPECT_EQ(removeProgram_("bash:amd64", 0), 0) << "removal is the package manager's";
}

TEST_F(Exports, ShortcutListsPairPathsWithTargets) {
  std::vector<char> paths(32000, '\0'), targets(32000, '\0');
  int32_t p = 32000, t = 32000;
  ASSERT_EQ(shortcuts_(paths.data(), &p, targets.data(), &t), 1);
  const auto pathItems = platform::splitItemList(std::string(paths.data(), p));
  const auto targetItems = platform::splitItemList(std::string(targets.data(), t));
  ASSERT_EQ(pathItems.size(), 5u);
  ASSERT_EQ(targetItems.size(), 5u);
  EXPECT_EQ(pathItems[2], userApps() + "/kde/old.desktop");
  EXPECT_EQ(targetItems[2], "halvex-kde-gone");
}

// A desktop entry's bytes reach the lists as they are, save NUL, which would end an item (and,
// first in it, the whole list): item n of the paths and of the targets still describe entry n.
TEST_F(Exports, ShortcutListsStayInStepWhateverBytesAnEntryHolds) {
  using namespace std::string_literals;
  hvx::testsupport::WriteFile(userApps() + "/a-split.desktop", "[Desktop Entry]\nExec=halvex-split\0gone --x\n"s);
  hvx::testsupport::WriteFile(userApps() + "/a-ends.desktop", "[Desktop Entry]\nExec=\0halvex-ends\n"s);
  std::vector<char> paths(32000, '\0'), targets(32000, '\0');
  int32_t p = 32000, t = 32000;
  ASSERT_EQ(shortcuts_(paths.data(), &p, targets.data(), &t), 1);
  const auto pathItems = platform::splitItemList(std::string(paths.data(), p));
  const auto targetItems = platform::splitItemList(std::string(targets.data(), t));
  ASSERT_EQ(pathItems.size(), 7u);
  ASSERT_EQ(targetItems.size(), 7u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"a-ends.desktop", "\xEF\xBF\xBDhalvex-ends"},
      {"a-split.desktop", "halvex-split\xEF\xBF\xBDgone"},
      {"broken.desktop", "/nonexistent/halvex-gone"},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(pathItems[i], userApps() + "/" + expected[i].first);
    EXPECT_EQ(targetItems[i], expected[i].second) << expected[i].first;
  }
  EXPECT_EQ(pathItems[5], userApps() + "/quoted.desktop");
  EXPECT_EQ(targetItems[5], "/opt/no such dir/halvex app");
}

// The exports as the clean-up lists' callers reach the library.
class ExportedPrograms final : public cleanup::ICleanupLibrary {
 public:
  explicit ExportedPrograms(int32_t (*programs)(char*, int32_t*, char*, int32_t*, char*, int32_t*))
      : programs_(programs) {}
  int32_t GetAddRemovePrograms(char* n, int32_t* nl, char* k, int32_t* kl, char* u, int32_t* ul) override {
    return programs_(n, nl, k, kl, u, ul);
  }
  int32_t GetInvalidStartMenuShortcuts(char*, int32_t*, char*, int32_t*) override { return 0; }
  int32_t DeleteInvalidARP(const std::string&, int32_t) override { return 0; }
  int32_t DeleteInvalidShortcut(const std::string&) override { return 0; }

 private:
  int32_t (*programs_)(char*, int32_t*, char*, int32_t*, char*, int32_t*);
};

// A desktop's fifteen hundred installed packages: every list is longer than 32,000 bytes, the
// buffers in which the clean-up lists were once fetched (and cut).
class DesktopExports : public Exports {
 protected:
  std::string systemRoot() override {
    hvx::testsupport::WriteFile(root_.path() + "/var/lib/dpkg/status", hvx::testsupport::packageStatus(1500));
    return root_.path();
  }
  TempFolder root_{"hvx-desktop-root"};
};

TEST_F(DesktopExports, EveryInstalledPackageIsListedInBuffersOfTheLengthsReported) {
  std::vector<char> names(32000, '\0'), keys(32000, '\0'), commands(32000, '\0');
  int32_t n = 32000, k = 32000, c = 32000;
  ASSERT_EQ(programs_(names.data(), &n, keys.data(), &k, commands.data(), &c), 1);
  EXPECT_LT(platform::splitItemList(std::string(names.data(), names.size())).size(), 1500u)
      << "32,000-byte buffers hold only part of the lists";

  ExportedPrograms library(programs_);
  const auto lists = cleanup::ListInstalledPrograms(library);
  ASSERT_TRUE(lists.has_value());
  const auto nameItems = platform::splitItemList(lists->names);
  const auto keyItems = platform::splitItemList(lists->keys);
  const auto commandItems = platform::splitItemList(lists->uninstall);
  ASSERT_EQ(nameItems.size(), 1500u);
  ASSERT_EQ(keyItems.size(), 1500u);
  ASSERT_EQ(commandItems.size(), 1500u);
  for (const std::string* list : {&lists->names, &lists->keys, &lists->uninstall}) EXPECT_GT(list->size(), 32000u);
  // Item n of each list is package n, to the last.
  EXPECT_EQ(nameItems.back(), "halvex-fixture-desktop-package-01499 2:1.24.0-3+deb12u1");
  EXPECT_EQ(keyItems.back(), "halvex-fixture-desktop-package-01499:amd64");
  EXPECT_EQ(commandItems.back(), "apt-get remove halvex-fixture-desktop-package-01499:amd64");
  EXPECT_EQ(keyItems[1497], "halvex-fixture-desktop-package-01497") << "architecture-independent";
}

}  // namespace
}  // namespace hvx::utils
