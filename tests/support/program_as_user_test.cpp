// The look before a program runs as another user: a program that user cannot reach where it
// lies runs from a copy it can reach; what it can reach nowhere is named, for the skip.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/command.h"
#include "tests/support/program_as_user.h"
#include "tests/support/temp_folder.h"

namespace hvx::testsupport {
namespace {

namespace fs = std::filesystem;

// A program folder: a small program and a data file beside it, inside `parent`.
std::string makeProgramFolder(const std::string& parent) {
  const std::string bin = parent + "/bin";
  fs::create_directory(bin);
  ::chmod(bin.c_str(), 0755);
  fs::copy_file("/bin/true", bin + "/true");
  ::chmod((bin + "/true").c_str(), 0755);
  WriteFile(bin + "/data.txt", "data beside the program\n");
  ::chmod((bin + "/data.txt").c_str(), 0644);
  return bin + "/true";
}

TEST(ProgramAsUser, AProgramInAFolderOnlyRootMayEnterRunsFromACopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root runs programs as another user";
  TempFolder hidden("hvx-private");   // mode 0700, as mkdtemp makes it
  const std::string program = makeProgramFolder(hidden.path());
  {
    ProgramAsUser nobody(program);
    ASSERT_TRUE(nobody.usable()) << nobody.reason();
    EXPECT_NE(nobody.program(), program);
    EXPECT_NE(nobody.program().rfind(hidden.path(), 0), 0u) << nobody.program();
    const CommandResult ran = runCommand(nobody.command());
    EXPECT_TRUE(ran.succeeded()) << ran.output;
  }
  // From a folder open to that user, it runs where it lies.
  ASSERT_EQ(::chmod(hidden.path().c_str(), 0755), 0);
  ProgramAsUser nobody(program);
  ASSERT_TRUE(nobody.usable()) << nobody.reason();
  EXPECT_EQ(nobody.program(), program);
}

TEST(ProgramAsUser, WhatThatUserCannotReadAnywhereIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root runs programs as another user";
  const struct {
    const char* what;
    const char* file;
    mode_t mode;
  } cases[] = {
      {"a data file only root may read", "data.txt", 0600},
      {"a program only root may run", "true", 0700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder open("hvx-open");
    ASSERT_EQ(::chmod(open.path().c_str(), 0755), 0);
    const std::string program = makeProgramFolder(open.path());
    ASSERT_EQ(::chmod((open.path() + "/bin/" + c.file).c_str(), c.mode), 0);
    ProgramAsUser nobody(program);
    EXPECT_FALSE(nobody.usable());
    EXPECT_NE(nobody.reason().find(std::string("it cannot read in ") + open.path() + "/bin: ./" + c.file), std::string::npos)
        << nobody.reason();
  }
}

}  // namespace
}  // namespace hvx::testsupport
