// Saving a new file while another program makes one under the same name. The fsync, rename and
// link calls are stepped into (tests/support/interposed_moves.h): the other program's file
// appears at the chosen moment, after every look the save made, and then the call goes on. A
// file system without the rename that refuses a taken name (some network ones) is stood in for
// by that rename answering EINVAL, and one without second links as well by link answering EPERM.
// A file system that cannot change a file's mode is stood in for by fchmod answering its error,
// one that lets only a file's owner change its owner or mode by fchown and fchmod answering EPERM
// for a file this process does not own.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "tests/support/interposed_moves.h"
#include "tests/support/program_as_user.h"
#include "tests/support/temp_folder.h"

namespace hvx::platform {
namespace {

using testsupport::ArmedMoves;
using testsupport::FileCall;
using testsupport::InterposedMoves;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

enum class Call { kFsync, kMove };

struct FileSystem {
  const char* what;
  bool lacksNoReplace;
  bool lacksLinks;
};
constexpr FileSystem kFileSystems[] = {
    {"a file system with the rename that refuses a taken name", false, false},
    {"a file system without it (a second link, then the temporary name goes)", true, false},
    {"a file system without that rename and without second links", true, true},
};

// When the other program's file appears.
struct Moment {
  const char* what;
  Call call;
};
constexpr Moment kMoments[] = {
    {"while the save's data is flushed", Call::kFsync},
    {"as the save gives its file the name", Call::kMove},
};

constexpr char kOthers[] = "the other program's file";
constexpr char kOurs[] = "the save's content";

class SaveRace : public ::testing::Test {
 protected:
  // Removes every name in the folder, so each case starts from an empty one.
  void clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) std::filesystem::remove(entry.path());
  }
  // Saves with the calls of `fs`, making the other program's file at `when` (never when null).
  bool save(const FileSystem& fs, const Moment* when, std::string& error, bool& planted) const {
    planted = false;
    InterposedMoves moves;
    moves.lacksNoReplace = fs.lacksNoReplace;
    moves.lacksLinks = fs.lacksLinks;
    moves.before = [&](FileCall seen, const std::string&, const std::string& to) {
      const Call call = seen == FileCall::kFsync ? Call::kFsync : Call::kMove;
      if (when == nullptr || planted || call != when->call) return;
      if (call == Call::kMove && std::filesystem::path(to).filename() != kName) return;
      WriteFile(file_, kOthers);
      planted = true;
    };
    ArmedMoves arm(moves);
    return writeFileAtomically(file_, kOurs, &error);
  }
  static constexpr char kName[] = "Report.htm";
  TempFolder folder_{"hvx-save-race"};
  std::string file_ = folder_.path() + "/" + kName;
};

// The save judged "nothing is there: a new file"; another program makes a file under the name
// after that look. Its file keeps its bytes, the save's temporary file goes, and the user is told.
TEST_F(SaveRace, AFileThatAppearsAfterTheLookIsKeptAndTheSaveSaysSo) {
  for (const FileSystem& fs : kFileSystems) {
    for (const Moment& moment : kMoments) {
      SCOPED_TRACE(std::string(fs.what) + ", the file appearing " + moment.what);
      clear();
      std::string error;
      bool planted = false;
      const bool saved = save(fs, &moment, error, planted);
      ASSERT_TRUE(planted) << "the moment never came";
      EXPECT_FALSE(saved);
      EXPECT_EQ(ReadFile(file_), kOthers) << "the other program's file was replaced";
      EXPECT_EQ(folder_.entries(), std::vector<std::string>{kName}) << "something was left beside it";
      EXPECT_EQ(error, "Cannot write \"" + file_ +
                           "\": another program made a file under that name meanwhile; it was kept and nothing "
                           "was written");
    }
  }
}

// With nobody else at work, a new file is saved on every file system, and nothing is left beside it.
TEST_F(SaveRace, ANewFileIsSavedWholeOnEveryFileSystem) {
  for (const FileSystem& fs : kFileSystems) {
    SCOPED_TRACE(fs.what);
    clear();
    std::string error;
    bool planted = false;
    ASSERT_TRUE(save(fs, nullptr, error, planted)) << error;
    EXPECT_EQ(ReadFile(file_), kOurs);
    EXPECT_EQ(folder_.entries(), std::vector<std::string>{kName});
  }
}

// A save over a file that was there at the look replaces it, as it always has, whatever the
// file system offers.
TEST_F(SaveRace, ASaveOverAnExistingFileReplacesItOnEveryFileSystem) {
  for (const FileSystem& fs : kFileSystems) {
    SCOPED_TRACE(fs.what);
    clear();
    WriteFile(file_, "the old content");
    std::string error;
    bool planted = false;
    ASSERT_TRUE(save(fs, nullptr, error, planted)) << error;
    EXPECT_EQ(ReadFile(file_), kOurs);
    EXPECT_EQ(folder_.entries(), std::vector<std::string>{kName});
  }
}

// A save over an existing file on a file system that cannot change a file's mode at all (a FAT
// stick or a network share through FUSE): it lands with the mode that file system gives, and
// nothing is left beside it. Where the mode may not be changed (EPERM), a new file cannot take
// the old one's place with its rights: the content is written into the file itself, which keeps
// its mode and its node.
TEST_F(SaveRace, ASaveOverAFileLandsWhereNoModeCanBeChanged) {
  struct Case {
    const char* what;
    int error;
    bool inPlace;
  };
  const Case cases[] = {
      {"no change of mode at all (ENOSYS)", ENOSYS, false},
      {"a change of mode not supported (EOPNOTSUPP)", EOPNOTSUPP, false},
      {"a change of mode not permitted (EPERM)", EPERM, true},
  };
  const mode_t umaskNow = ::umask(0);
  ::umask(umaskNow);
  const mode_t given = 0666 & ~umaskNow;   // what a new file gets there
  constexpr mode_t kOldMode = 0604;
  ASSERT_NE(given, kOldMode) << "the old file's mode must differ from a new file's";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    WriteFile(file_, "the old content");
    ASSERT_EQ(::chmod(file_.c_str(), kOldMode), 0);
    struct stat before {};
    ASSERT_EQ(::stat(file_.c_str(), &before), 0);
    InterposedMoves moves;
    moves.modeChangeError = c.error;
    std::string error;
    bool saved = false;
    {
      ArmedMoves arm(moves);
      saved = writeFileAtomically(file_, kOurs, &error);
    }
    EXPECT_TRUE(saved) << error;
    EXPECT_EQ(ReadFile(file_), kOurs);
    EXPECT_EQ(folder_.entries(), std::vector<std::string>{kName}) << "something was left beside it";
    struct stat now {};
    ASSERT_EQ(::stat(file_.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode & 07777, c.inPlace ? kOldMode : given);
    EXPECT_EQ(now.st_ino == before.st_ino, c.inPlace) << "written into the file itself exactly when needed";
  }
}

// A stick (FAT, exFAT, NTFS through FUSE) mounted for a group, "uid=0,gid=users,umask=0002": the
// file system gives every file there one owner, group and mode, and refuses a change of them to
// anyone but that owner. A member's save over a file there lands: the new file has all the old
// one had already, so nothing is asked of the file system. Stood in for as root by a thread whose
// files are nobody's, and fchown and fchmod refused for a file this process does not own.
TEST_F(SaveRace, ASaveLandsOnAFileSystemThatGivesEveryFileItsOwnerAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of an owner other than the process, as such a stick gives";
  const mode_t umaskNow = ::umask(0);
  ::umask(umaskNow);
  ASSERT_EQ(::chown(folder_.path().c_str(), testsupport::kNobody, testsupport::kNobody), 0);
  WriteFile(file_, "the old content");
  ASSERT_EQ(::chown(file_.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
  ASSERT_EQ(::chmod(file_.c_str(), 0666 & ~umaskNow), 0);   // what every new file there gets
  InterposedMoves moves;
  moves.foreignOwnerError = EPERM;
  std::string error;
  bool saved = false;
  const bool switched = testsupport::onThreadOfAnotherUser([&] {
    ArmedMoves arm(moves);
    saved = writeFileAtomically(file_, kOurs, &error);
  });
  if (!switched) GTEST_SKIP() << "as root, this process cannot act as another user (setfsuid)";
  EXPECT_TRUE(saved) << error;
  EXPECT_EQ(ReadFile(file_), kOurs);
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{kName}) << "something was left beside it";
  struct stat now {};
  ASSERT_EQ(::stat(file_.c_str(), &now), 0);
  EXPECT_EQ(now.st_uid, testsupport::kNobody);
  EXPECT_EQ(now.st_mode & 07777, 0666 & ~umaskNow);
}

// A save that looked before it had its content (a page rendered in between) and found nothing:
// whatever another program put under the name by the write is kept, be it a file or a link to
// one, and the user is told. A name still free takes the file.
TEST_F(SaveRace, AfterAnEarlierLookFoundNothingOnlyAFreeNameTakesTheFile) {
  struct Case {
    const char* what;
    std::function<void(const std::string& file)> meanwhile;
    const char* kept;   // what the name holds afterwards (null: the save's content)
  };
  const std::string elsewhere = folder_.path() + "/elsewhere.htm";
  const Case cases[] = {
      {"nobody else", [](const std::string&) {}, nullptr},
      {"another program's file", [](const std::string& file) { WriteFile(file, kOthers); }, kOthers},
      {"a link to another program's file",
       [&](const std::string& file) {
         WriteFile(elsewhere, kOthers);
         std::filesystem::create_symlink(elsewhere, file);
       },
       kOthers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    c.meanwhile(file_);
    const std::vector<std::string> before = folder_.entries();
    std::string error;
    const bool saved = writeNewFileAtomically(file_, kOurs, &error);
    if (c.kept == nullptr) {
      EXPECT_TRUE(saved) << error;
      EXPECT_EQ(ReadFile(file_), kOurs);
      EXPECT_EQ(folder_.entries(), std::vector<std::string>{kName});
      continue;
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(file_), c.kept);
    EXPECT_EQ(folder_.entries(), before) << "something was made or removed";
    EXPECT_NE(error.find("another program made a file under that name meanwhile; it was kept and nothing was written"),
              std::string::npos)
        << error;
  }
}

}  // namespace
}  // namespace hvx::platform
