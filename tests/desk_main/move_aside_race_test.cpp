// moveAside when the folder changes between its look and its move. The rename and link calls
// are stepped into (tests/support/interposed_moves.h): each runs the test's step at the very
// moment of the move, after any look the code made, then makes the real call. Whatever way
// moveAside looks and moves, a name that appears in that moment is never replaced, and a node
// other than the one judged is never taken away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "desk/main/user_file.h"
#include "tests/runtime/fixed_clock.h"
#include "tests/support/interposed_moves.h"
#include "tests/support/temp_folder.h"

namespace hvx::desk {
namespace {

using testsupport::ArmedMoves;
using testsupport::FileCall;
using testsupport::InterposedMoves;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

struct FileSystem {
  const char* what;
  bool lacksNoReplace;
};
constexpr FileSystem kFileSystems[] = {{"a file system with the rename that refuses a taken name", false},
                                       {"a file system without it (a second link, then the old name goes)", true}};

bool exists(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

class MoveAsideRace : public ::testing::Test {
 protected:
  void SetUp() override { setClock(&clock_); }
  void TearDown() override { setClock(nullptr); }
  bool isSetAsideName(const std::string& path) const { return path.rfind(file_ + ".bad-", 0) == 0; }
  // The user puts a file of their own under the program's file's name (a new node).
  void userReplacesFile(const std::string& content) const {
    WriteFile(file_ + ".saving", content);
    ASSERT_EQ(::rename((file_ + ".saving").c_str(), file_.c_str()), 0);
  }
  // Removes every name in the folder, so each case starts from an empty one.
  void clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) std::filesystem::remove(entry.path());
  }
  testing::FixedClock clock_{clock().now()};
  TempFolder folder_{"hvx-move-race"};
  std::string file_ = folder_.path() + "/SessionLog.log.txt";
};

// The user saves a file under the first free name right as the program moves its file there:
// the user's file stays as it is, and the program's goes to the next free name.
TEST_F(MoveAsideRace, ANameThatAppearsAtTheMoveIsNeverReplaced) {
  for (const FileSystem& fs : kFileSystems) {
    SCOPED_TRACE(fs.what);
    clear();
    WriteFile(file_, "the file to move");
    std::string planted;
    InterposedMoves moves;
    moves.lacksNoReplace = fs.lacksNoReplace;
    moves.before = [&](FileCall, const std::string& from, const std::string& to) {
      if (from != file_ || !isSetAsideName(to) || !planted.empty()) return;
      WriteFile(to, "the user's own file");
      planted = to;
    };
    MovedAside moved;
    {
      ArmedMoves arm(moves);
      moved = moveAside(file_);
    }
    ASSERT_FALSE(planted.empty()) << "no move was made";
    EXPECT_EQ(ReadFile(planted), "the user's own file") << "the name that appeared was replaced";
    ASSERT_TRUE(moved) << moved.whyNot;
    EXPECT_NE(moved.to, planted);
    EXPECT_EQ(ReadFile(moved.to), "the file to move");
    EXPECT_FALSE(exists(file_));
  }
}

// The caller judged one node; by the move another stands under the name (the user saved a
// new file there): it is put back where it stood, and the move counts as failed.
TEST_F(MoveAsideRace, ANodeOtherThanTheOneJudgedIsPutBack) {
  for (const FileSystem& fs : kFileSystems) {
    SCOPED_TRACE(fs.what);
    clear();
    WriteFile(file_, "the program's odd file");
    struct stat judged {};
    ASSERT_EQ(::lstat(file_.c_str(), &judged), 0);
    bool replaced = false;
    InterposedMoves moves;
    moves.lacksNoReplace = fs.lacksNoReplace;
    moves.before = [&](FileCall, const std::string& from, const std::string& to) {
      if (from != file_ || !isSetAsideName(to) || replaced) return;
      userReplacesFile("the user's new file");
      replaced = true;
    };
    MovedAside moved;
    {
      ArmedMoves arm(moves);
      moved = moveAside(file_, &judged);
    }
    ASSERT_TRUE(replaced) << "no move was made";
    EXPECT_FALSE(moved) << moved.to;
    EXPECT_EQ(moved.whyNot, "it changed while it was being moved");
    EXPECT_EQ(ReadFile(file_), "the user's new file") << "put back under its name";
    EXPECT_EQ(folder_.entries(), std::vector<std::string>{"SessionLog.log.txt"});
  }
}

// Without the rename that refuses a taken name, the file gets its new name as a second link
// and then loses its old one. When another node takes the old name between the two, that
// node is not the program's to remove.
TEST_F(MoveAsideRace, ANodeThatTakesTheOldNameAfterTheSecondLinkIsNotRemoved) {
  WriteFile(file_, "the program's odd file");
  bool replaced = false;
  InterposedMoves moves;
  moves.lacksNoReplace = true;
  moves.after = [&](const std::string& from, const std::string& to) {
    if (from != file_ || !isSetAsideName(to) || replaced) return;
    userReplacesFile("the user's new file");
    replaced = true;
  };
  MovedAside moved;
  {
    ArmedMoves arm(moves);
    moved = moveAside(file_);
  }
  ASSERT_TRUE(replaced) << "no second link was made";
  EXPECT_FALSE(moved) << moved.to;
  EXPECT_EQ(moved.whyNot, "it changed while it was being moved");
  EXPECT_EQ(ReadFile(file_), "the user's new file");
}

// A file system with neither the rename that refuses a taken name nor second links: a plain
// rename could replace a file that appears under the new name, so nothing moves and it says so.
TEST_F(MoveAsideRace, WithNeitherWayToRefuseATakenNameNothingMoves) {
  WriteFile(file_, "the program's odd file");
  InterposedMoves moves;
  moves.lacksNoReplace = true;
  moves.lacksLinks = true;
  MovedAside moved;
  {
    ArmedMoves arm(moves);
    moved = moveAside(file_);
  }
  EXPECT_FALSE(moved) << moved.to;
  EXPECT_EQ(moved.whyNot, std::string("this file system cannot move it without the risk of replacing another file (") +
                              std::strerror(EPERM) + ")");
  EXPECT_EQ(ReadFile(file_), "the program's odd file");
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"SessionLog.log.txt"});
}

}  // namespace
}  // namespace hvx::desk
