// Whole-file writes through a link: the file the link leads to is written whole or not at all
// and the link stays; what a link leads to that is no regular file, or nothing, is refused
// before anything is written; the program's own files replace a link instead.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/node_watch.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using namespace hvx::platform;

namespace {

// The whole content of a file; "" when it cannot be read.
std::string readAll(const fs::path& path) { return hvx::testsupport::ReadFile(path.string()); }

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every name under `root`, folders included, relative and sorted: anything a write leaves
// behind (a temporary file, a file made through a link) shows here.
std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) names.push_back(entry.path().lexically_relative(root).string());
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh folder under `parent`, removed with everything in it.
class Scratch {
 public:
  explicit Scratch(const fs::path& parent) {
    std::string pattern = (parent / "hvx-atomic-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

class AtomicLinks : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(root_.path().empty()); }
  fs::path at(const std::string& name) const { return root_.path() / name; }
  Scratch root_{fs::temp_directory_path()};
};

// The user's file lies in files/; the names saved to lead there by every kind of way. The
// file keeps its mode (and, as root, its owner), every link stays as it was, and nothing else
// is left anywhere.
TEST_F(AtomicLinks, TheFileALinkLeadsToIsWrittenWholeAndTheLinkStays) {
  const bool root = ::geteuid() == 0;
  fs::create_directories(at("files"));
  fs::create_directories(at("links/deeper"));
  fs::create_directories(at("other"));
  const fs::path real = at("files/real.txt");
  fs::create_symlink(real, at("links/absolute"));
  fs::create_symlink("../files/real.txt", at("links/relative"));   // from the link's folder, not ours
  fs::create_symlink("../files/real.txt", at("other/last"));
  fs::create_symlink(at("other/last"), at("links/deeper/middle"));
  fs::create_symlink("deeper/middle", at("links/first"));
  fs::create_symlink("files", at("folder-link"));
  const std::vector<fs::path> links = {at("links/absolute"), at("links/relative"), at("other/last"),
                                       at("links/deeper/middle"), at("links/first"), at("folder-link")};
  std::vector<std::string> targets;
  for (const auto& link : links) targets.push_back(fs::read_symlink(link).string());
  writeText(real, "old");
  const std::vector<std::string> before = tree(root_.path());

  const struct {
    const char* what;
    fs::path name;
  } cases[] = {
      {"an absolute link", at("links/absolute")},
      {"a relative link", at("links/relative")},
      {"a chain of three links, relative and absolute", at("links/first")},
      {"a file in a linked folder", at("folder-link/real.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    if (root) {
      ASSERT_EQ(::chown(real.c_str(), 4321, 4322), 0);
    }
    std::string error;
    const std::string content = std::string("saved through ") + c.what;
    ASSERT_TRUE(writeFileAtomically(c.name.string(), content, &error)) << error;
    EXPECT_EQ(readAll(real), content);
    struct stat after {};
    ASSERT_EQ(::lstat(real.c_str(), &after), 0);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    if (root) {
      EXPECT_EQ(after.st_uid, 4321u);
      EXPECT_EQ(after.st_gid, 4322u);
    }
    for (size_t i = 0; i < links.size(); ++i) {
      EXPECT_TRUE(fs::is_symlink(links[i])) << links[i];
      if (fs::is_symlink(links[i])) {
        EXPECT_EQ(fs::read_symlink(links[i]).string(), targets[i]);
      }
    }
    EXPECT_EQ(tree(root_.path()), before);
  }

  // Whole or not at all: a write that fails midway (a file-size limit standing in for a full
  // disk) leaves the target as it was, the link in place, and no temporary file.
  const std::string kept = readAll(real);
  std::string error;
  bool written = true;
  {
    const hvx::testsupport::FileSizeLimit limit(4);
    ASSERT_TRUE(limit.ok());
    written = writeFileAtomically(at("links/first").string(), "much longer than four bytes", &error);
  }
  EXPECT_FALSE(written);
  EXPECT_NE(error.find(real.string()), std::string::npos) << "names the file the write was meant for: " << error;
  EXPECT_EQ(readAll(real), kept);
  EXPECT_TRUE(fs::is_symlink(at("links/first")));
  EXPECT_EQ(tree(root_.path()), before);
}

// A link to a FIFO, a device, a folder, to nothing or to itself: refused with the reason, the
// node never opened, nothing made, the link left as it was.
TEST_F(AtomicLinks, ALinkToWhatIsNoRegularFileOrToNothingIsRefusedBeforeAnythingIsWritten) {
  fs::create_directories(at("links"));
  fs::create_directories(at("nodes/folder"));
  ASSERT_EQ(::mkfifo(at("nodes/pipe").c_str(), 0600), 0);
  const std::optional<std::string> noDevice =
      hvx::testsupport::makeWatchableNode(at("nodes/null").string(), S_IFCHR | 0600, ::makedev(1, 3));
  fs::create_symlink(at("nodes/pipe"), at("links/pipe"));
  fs::create_symlink("../nodes/folder", at("links/folder"));
  fs::create_symlink(noDevice ? fs::path("/dev/null") : at("nodes/null"), at("links/device"));
  fs::create_symlink("../nodes/missing.txt", at("links/missing"));
  fs::create_symlink(at("no-such-folder/missing.txt"), at("links/missing-folder"));
  fs::create_symlink("loop-b", at("links/loop-a"));
  fs::create_symlink("loop-a", at("links/loop-b"));
  const std::vector<std::string> before = tree(root_.path());
  hvx::testsupport::NodeWatch pipeWatch(at("nodes/pipe").string());
  std::optional<hvx::testsupport::NodeWatch> deviceWatch;
  if (!noDevice) deviceWatch.emplace(at("nodes/null").string());
  ASSERT_TRUE(pipeWatch.watching());

  const struct {
    const char* name;
    std::string reason;
  } cases[] = {
      {"pipe", "it is not a regular file"},
      {"folder", "it is not a regular file"},
      {"device", "it is not a regular file"},
      {"missing", "it is a link that leads nowhere (\"" + at("nodes/missing.txt").string() + "\" does not exist)"},
      {"missing-folder",
       "it is a link that leads nowhere (\"" + at("no-such-folder/missing.txt").string() + "\" does not exist)"},
      {"loop-a", "Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path link = at("links") / c.name;
    const fs::path target = fs::read_symlink(link);
    std::string error;
    EXPECT_FALSE(writeFileAtomically(link.string(), "content", &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find(link.string()), std::string::npos) << "names the name saved to: " << error;
    EXPECT_TRUE(fs::is_symlink(link));
    if (fs::is_symlink(link)) {
      EXPECT_EQ(fs::read_symlink(link), target);
    }
    EXPECT_EQ(tree(root_.path()), before);
  }
  EXPECT_EQ(pipeWatch.events() & IN_OPEN, 0u) << "the FIFO was opened";
  if (deviceWatch) {
    EXPECT_EQ(deviceWatch->events() & IN_OPEN, 0u) << "the device was opened";
  }
  EXPECT_TRUE(fs::is_fifo(at("nodes/pipe")));
}

// The kernel's rule for links in shared folders, held by our own walk whatever the system's
// setting and for root too: in a folder anyone may write to that has its sticky bit (as /tmp),
// a link is followed only when it belongs to the user saving or to the folder's owner. Root's
// private file is the prize: another user's link to it, directly, as the second link of a
// chain or as a folder on the way, is refused with the reason, the file and links unchanged.
TEST_F(AtomicLinks, InASharedStickyFolderOnlyTheSaversOrTheFolderOwnersLinksAreFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
  const uid_t other = 65534;   // nobody
  fs::create_directories(at("private"));
  const fs::path secret = at("private/secret.txt");
  writeText(secret, "root's own");
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  // Two shared folders: one root's (as /tmp), one the other user's.
  for (const char* shared : {"shared", "theirs"}) {
    fs::create_directories(at(shared));
    ASSERT_EQ(::chmod(at(shared).c_str(), 01777), 0);
  }
  ASSERT_EQ(::chown(at("theirs").c_str(), other, other), 0);
  const auto link = [&](const fs::path& target, const std::string& name, uid_t owner) {
    fs::create_symlink(target, at(name));
    ASSERT_EQ(::lchown(at(name).c_str(), owner, owner), 0) << name;
  };
  link(secret, "shared/theirs.txt", other);
  link(at("shared/theirs.txt"), "shared/mine-then-theirs.txt", 0);
  link(at("private"), "shared/their-folder", other);
  link(secret, "shared/mine.txt", 0);
  link(secret, "theirs/owners.txt", other);
  link(secret, "theirs/mine.txt", 0);
  const std::vector<std::string> before = tree(root_.path());

  const struct {
    const char* what;
    const char* name;
    const char* refusedLink;   // null: followed
  } cases[] = {
      {"another user's link", "shared/theirs.txt", "shared/theirs.txt"},
      {"a chain whose second link is another user's", "shared/mine-then-theirs.txt", "shared/theirs.txt"},
      {"another user's link as a folder on the way", "shared/their-folder/secret.txt", "shared/their-folder"},
      {"the saver's own link", "shared/mine.txt", nullptr},
      {"a link of the folder's owner", "theirs/owners.txt", nullptr},
      {"the saver's own link in another user's folder", "theirs/mine.txt", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeText(secret, "root's own");
    std::string error;
    const bool written = writeFileAtomically(at(c.name).string(), std::string("saved through ") + c.what, &error);
    if (c.refusedLink == nullptr) {
      EXPECT_TRUE(written) << error;
      EXPECT_EQ(readAll(secret), std::string("saved through ") + c.what);
    } else {
      EXPECT_FALSE(written);
      EXPECT_EQ(readAll(secret), "root's own");
      EXPECT_NE(error.find("the link \"" + at(c.refusedLink).string() + "\" belongs to another user (uid 65534)"),
                std::string::npos)
          << error;
      EXPECT_NE(error.find(at(c.name).string()), std::string::npos) << "names the name saved to: " << error;
    }
    EXPECT_EQ(tree(root_.path()), before);
  }
  for (const char* name : {"shared/theirs.txt", "shared/mine-then-theirs.txt", "shared/their-folder"}) {
    EXPECT_TRUE(fs::is_symlink(at(name))) << name;
  }
}

// An existing file the user may not write is refused, not replaced behind its mode.
TEST_F(AtomicLinks, AFileTheUserMayNotWriteIsRefusedAndKept) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  const fs::path kept = at("read-only.txt");
  writeText(kept, "kept");
  ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
  fs::create_symlink("read-only.txt", at("link.txt"));
  for (const char* name : {"read-only.txt", "link.txt"}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(writeFileAtomically(at(name).string(), "new", &error));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_EQ(readAll(kept), "kept");
  }
  EXPECT_EQ(tree(root_.path()), (std::vector<std::string>{"link.txt", "read-only.txt"}));
}

// A file the program keeps for itself: a link put under its name is replaced by the new file,
// and what the link led to is neither written nor opened.
TEST_F(AtomicLinks, AProgramsOwnFileReplacesALinkAndLeavesItsTargetAlone) {
  writeText(at("user.txt"), "the user's");
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  hvx::testsupport::NodeWatch pipeWatch(at("pipe").string());
  for (const char* target : {"user.txt", "pipe"}) {
    SCOPED_TRACE(target);
    const fs::path own = at("own.htm");
    fs::remove(own);
    fs::create_symlink(target, own);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(own.string(), "ours", &error, AtLink::kReplaceIt)) << error;
    EXPECT_FALSE(fs::is_symlink(own));
    EXPECT_EQ(readAll(own), "ours");
  }
  EXPECT_EQ(readAll(at("user.txt")), "the user's");
  EXPECT_EQ(pipeWatch.events() & IN_OPEN, 0u) << "the FIFO was opened";
  EXPECT_EQ(tree(root_.path()), (std::vector<std::string>{"own.htm", "pipe", "user.txt"}));
}

// The temporary file is made beside the file written, not beside the link: a link on another
// file system than its target is written like any other.
TEST(AtomicLinksAcrossFileSystems, TheTemporaryFileIsMadeInTheTargetsFolder) {
  const Scratch here(fs::temp_directory_path());
  std::error_code ec;
  if (!fs::is_directory("/dev/shm", ec)) GTEST_SKIP() << "no /dev/shm on this machine";
  const Scratch there("/dev/shm");
  if (there.path().empty()) GTEST_SKIP() << "/dev/shm is not writable here";
  ASSERT_FALSE(here.path().empty());
  struct stat a {}, b {};
  ASSERT_EQ(::stat(here.path().c_str(), &a), 0);
  ASSERT_EQ(::stat(there.path().c_str(), &b), 0);
  if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm and the temporary folder share one file system";

  writeText(here.path() / "real.txt", "old");
  fs::create_symlink(here.path() / "real.txt", there.path() / "link.txt");
  std::string error;
  ASSERT_TRUE(writeFileAtomically((there.path() / "link.txt").string(), "new", &error)) << error;
  EXPECT_EQ(readAll(here.path() / "real.txt"), "new");
  EXPECT_TRUE(fs::is_symlink(there.path() / "link.txt"));
  EXPECT_EQ(tree(here.path()), std::vector<std::string>{"real.txt"});
  EXPECT_EQ(tree(there.path()), std::vector<std::string>{"link.txt"});
}

}  // namespace
