// What stands under a file's name, looked at without opening it, and the one wording of why a
// regular file could not be had.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/regular_file.h"

namespace fs = std::filesystem;
using namespace hvx::platform;

namespace {

TEST(RegularFile, EachKindOfNodeIsJudgedAndSaidInOneWording) {
  const fs::path dir = fs::temp_directory_path() / ("hvx-regular-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "plain") << "text";
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "plain", dir / "to-plain");
  fs::create_symlink(dir / "pipe", dir / "to-pipe");
  fs::create_symlink(dir / "gone", dir / "dangling");
  fs::create_symlink(dir / "loop", dir / "loop");
  // Only "missing" leaves the name free for a new file: a link that leads nowhere takes it.
  const struct {
    const char* name;
    bool regular;
    bool dangling;
    bool nothingThere;
    std::string said;
  } cases[] = {
      {"plain", true, false, false, ""},
      {"to-plain", true, false, false, ""},
      {"pipe", false, false, false, "it is not a regular file"},
      {"to-pipe", false, false, false, "it is not a regular file"},
      {"folder", false, false, false, "it is not a regular file"},
      {"missing", false, false, true, "it cannot be opened (No such file or directory)"},
      {"dangling", false, true, false, "it is a link that leads nowhere"},
      {"loop", false, false, false, "it cannot be opened (Too many levels of symbolic links)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegularFileFailure failure{RegularFileFailure::Kind::kCannotRead, -1, true};
    EXPECT_EQ(isRegularFile((dir / c.name).string(), &failure), c.regular);
    EXPECT_EQ(failure.danglingLink, c.dangling);
    EXPECT_EQ(isNothingThere(failure), c.nothingThere);
    if (!c.regular) {
      EXPECT_EQ(regularFileProblem("it", failure), c.said);
    }
    // Opening judges the same way.
    RegularFileFailure opening;
    const int fd = openRegularFile((dir / c.name).string(), O_RDONLY, &opening);
    EXPECT_EQ(fd >= 0, c.regular);
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(opening.kind, failure.kind);
    EXPECT_EQ(opening.danglingLink, c.dangling);
    // Not following links, every link is judged as what it is: no regular file.
    const bool link = fs::is_symlink(dir / c.name);
    RegularFileFailure notFollowing;
    const int own = openRegularFile((dir / c.name).string(), O_RDONLY | O_NOFOLLOW, &notFollowing);
    EXPECT_EQ(own >= 0, c.regular && !link);
    if (own >= 0) ::close(own);
    EXPECT_EQ(notFollowing.kind, link ? RegularFileFailure::Kind::kNotRegular : failure.kind);
    EXPECT_EQ(isNothingThere(notFollowing), c.nothingThere);
  }
  EXPECT_EQ(regularFileProblem("/home/ana/batch.xml", {RegularFileFailure::Kind::kCannotRead, EIO}),
            "/home/ana/batch.xml cannot be read (Input/output error)");
  fs::remove_all(dir);
}

}  // namespace
