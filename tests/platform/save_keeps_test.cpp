// A save over a file keeps what the file was beside its bytes: its owner and group, its mode, its
// ACL and extended attributes. Where a new file could have them all, it takes the old one's
// place; where not (a colleague's file saved by a member of its group), the content is written
// into the file itself, and a write that fails there puts the old content back.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/in_place_write.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/program_as_user.h"
#include "tests/support/temp_folder.h"

namespace hvx::platform {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// One entry of a POSIX ACL as the kernel keeps it in "system.posix_acl_access".
struct AclEntry {
  uint16_t tag;
  uint16_t permissions;
  uint32_t id;
};
constexpr uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr uint32_t kNoId = 0xffffffff;

// The attribute's value: its version (2), then the entries in the order of their tags.
std::string aclValue(const std::vector<AclEntry>& entries) {
  const uint32_t version = 2;
  std::string value(reinterpret_cast<const char*>(&version), sizeof version);
  for (const AclEntry& e : entries) value.append(reinterpret_cast<const char*>(&e), sizeof e);
  return value;
}

// An attribute of the file at `path`; "" when it has none.
std::string attributeOf(const std::string& path, const char* name) {
  char value[4096];
  const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? "" : std::string(value, static_cast<size_t>(size));
}

// What a save must keep of a file beside its bytes, as this test reads it.
struct Kept {
  uid_t owner;
  gid_t group;
  mode_t mode;
  std::string acl;
  std::string attribute;
  bool operator==(const Kept&) const = default;
};

void PrintTo(const Kept& kept, std::ostream* out) {
  *out << "owner " << kept.owner << ", group " << kept.group << ", mode " << std::oct << kept.mode << std::dec << ", ACL of "
       << kept.acl.size() << " bytes, user.x \"" << kept.attribute << "\"";
}

Kept keptOf(const std::string& path) {
  struct stat looked {};
  EXPECT_EQ(::stat(path.c_str(), &looked), 0) << path;
  return {looked.st_uid, looked.st_gid, looked.st_mode & 07777, attributeOf(path, "system.posix_acl_access"),
          attributeOf(path, "user.x")};
}

// A report saved over a file of mode 660 with an ACL that lets "nobody" write and the owning group
// only read (so the mode's group bits are the ACL's mask), and an attribute of the user's: the
// file keeps all of them and its mode, and the group gains nothing.
TEST(SaveKeeps, AFilesAclAttributesAndModeAreKept) {
  const TempFolder folder("hvx-save-keeps");
  const std::string file = folder.path() + "/report.htm";
  WriteFile(file, "the old report");
  ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
  if (::setxattr(file.c_str(), "user.x", "keepme", 6, 0) != 0) {
    GTEST_SKIP() << "the file system of " << folder.path() << " keeps no user attributes (" << std::strerror(errno) << ")";
  }
  const std::string acl = aclValue({{kUserObj, 6, kNoId},
                                    {kUser, 6, testsupport::kNobody},
                                    {kGroupObj, 4, kNoId},
                                    {kMask, 6, kNoId},
                                    {kOther, 0, kNoId}});
  if (::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "the file system of " << folder.path() << " keeps no POSIX ACLs (" << std::strerror(errno) << ")";
  }
  const Kept before = keptOf(file);
  ASSERT_EQ(before.acl, acl) << "the kernel keeps the ACL as it was given";
  ASSERT_EQ(before.mode, 0660u);

  std::string error;
  ASSERT_TRUE(writeFileAtomically(file, "the new report", &error)) << error;
  EXPECT_EQ(ReadFile(file), "the new report");
  EXPECT_EQ(keptOf(file), before);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"report.htm"}) << "something was left beside it";
}

// A shared folder (root, group "shared", 775) and a colleague's group-writable file in it
// (colleague:shared 664), saved by "nobody" as a member of "shared": a new file could not be the
// colleague's, so the content goes into the file itself, which keeps its owner, group, mode and
// node, whether the new content is shorter or longer. A write that fails there (a file-size limit
// standing in for a full disk) puts the old content back, kept in memory or, for a large file, in
// a copy beside it that goes again; the user is told why. A file with a second name is not
// written into, which would change it under that name too: the save is refused and says why.
TEST(SaveKeeps, AMembersSaveOverAColleaguesFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a colleague's file and save as a member of its group";
  constexpr uid_t kColleague = 4321;
  constexpr gid_t kShared = 4322;
  const TempFolder folder("hvx-shared");
  ASSERT_EQ(::chown(folder.path().c_str(), 0, kShared), 0);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0775), 0);
  const std::string file = folder.path() + "/notes.txt";
  const size_t large = static_cast<size_t>(kOldBytesKeptInMemory) + 1;

  struct Case {
    const char* what;
    std::string old;
    std::string saved;
    rlim_t limit;   // 0: none
    bool secondName = false;
  };
  const Case cases[] = {
      {"shorter new content", "the colleague's rather longer old content", "the member's", 0},
      {"longer new content", "old", "the member's much longer new content", 0},
      {"a write that passes a file-size limit", "the colleague's old content", std::string(200, 'n'), 100},
      {"a file too large to be kept in memory, at a file-size limit", std::string(large, 'o'),
       std::string(large + (1 << 20), 'n'), large + 4096},
      {"a file with a second name", "the colleague's old content", "the member's", 0, true},
  };
  const std::string second = folder.path() + "/notes-copy.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(file, c.old);
    ASSERT_EQ(::chown(file.c_str(), kColleague, kShared), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    if (c.secondName) {
      ASSERT_EQ(::link(file.c_str(), second.c_str()), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    bool reachable = false;
    bool saved = false;
    std::string error;
    bool switched = false;
    {
      std::optional<testsupport::FileSizeLimit> limit;
      if (c.limit != 0) {
        limit.emplace(c.limit);
        ASSERT_TRUE(limit->ok());
      }
      switched = testsupport::onThreadOfAnotherUser(
          [&] {
            reachable = ::faccessat(AT_FDCWD, folder.path().c_str(), W_OK | X_OK, AT_EACCESS) == 0;
            if (reachable) saved = writeFileAtomically(file, c.saved, &error);
          },
          {kShared});
    }
    if (!switched) GTEST_SKIP() << "as root, this process cannot act as another user (setfsuid, setgroups)";
    if (!reachable) GTEST_SKIP() << "user nobody cannot reach the temporary folder " << folder.path();
    const bool lands = c.limit == 0 && !c.secondName;
    EXPECT_EQ(saved, lands) << error;
    const std::string now = ReadFile(file);
    EXPECT_TRUE(now == (lands ? c.saved : c.old)) << "the file holds " << now.size() << " bytes beginning \""
                                                  << now.substr(0, 40) << "\"";
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(std::tie(after.st_uid, after.st_gid, after.st_mode, after.st_ino),
              std::tie(before.st_uid, before.st_gid, before.st_mode, before.st_ino));
    const std::vector<std::string> names =
        c.secondName ? std::vector<std::string>{"notes-copy.txt", "notes.txt"} : std::vector<std::string>{"notes.txt"};
    EXPECT_EQ(folder.entries(), names) << "something was left beside it";
    if (c.secondName) {
      EXPECT_EQ(ReadFile(second), c.old);
      EXPECT_NE(error.find("it has more than one name, so writing into it would change it under the others too"),
                std::string::npos)
          << error;
      ASSERT_EQ(::unlink(second.c_str()), 0);
    } else if (!lands) {
      EXPECT_NE(error.find("Cannot write \"" + file + "\": File too large"), std::string::npos) << error;
      EXPECT_NE(error.find("its old content was put back"), std::string::npos) << error;
    }
  }
}

// The program's own file in its data folder, left there by a run as root, that this user may not
// write into: replaced by a new file of this user's, as it always was, so the program goes on
// with its own files; nothing is left beside it.
TEST(SaveKeeps, AProgramsOwnFileThisUserMayNotWriteIsReplacedAsAlways) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can leave a file of root's in another user's folder";
  const TempFolder folder("hvx-own");
  ASSERT_EQ(::chown(folder.path().c_str(), testsupport::kNobody, testsupport::kNobody), 0);
  const std::string own = folder.path() + "/WrittenBatchLogs.record";
  WriteFile(own, "written by a run as root");
  ASSERT_EQ(::chmod(own.c_str(), 0644), 0);
  bool saved = false;
  std::string error;
  const bool switched =
      testsupport::onThreadOfAnotherUser([&] { saved = writeFileAtomically(own, "ours", &error, AtLink::kReplaceIt); });
  if (!switched) GTEST_SKIP() << "as root, this process cannot act as another user (setfsuid)";
  EXPECT_TRUE(saved) << error;
  EXPECT_EQ(ReadFile(own), "ours");
  struct stat now {};
  ASSERT_EQ(::stat(own.c_str(), &now), 0);
  EXPECT_EQ(now.st_uid, testsupport::kNobody);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"WrittenBatchLogs.record"}) << "something was left beside it";
}

}  // namespace
}  // namespace hvx::platform
