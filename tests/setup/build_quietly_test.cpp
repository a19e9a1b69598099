// scripts/build_quietly.sh on a tiny CMake project of the test's own, started as ./run.sh starts
// it (from the project, which the user's command changed to): a failed build shows what failed
// and why, never a count that looks done, and a log path that opens from where the user started.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/temp_folder.h"

namespace hvx::testsupport {
namespace {

// start/ is the user's folder; project/ holds a copy of the script and the build folder;
// source/ is a project of two sources whose link is the last of its three steps.
class TinyProject {
 public:
  TinyProject() {
    std::filesystem::create_directories(path("start"));
    std::filesystem::create_directories(path("project/scripts"));
    std::filesystem::copy_file(HVX_BUILD_QUIETLY_SCRIPT, path("project/scripts/build_quietly.sh"));
    WriteFile(path("source/CMakeLists.txt"),
              "cmake_minimum_required(VERSION 3.16)\nproject(tiny CXX)\nadd_executable(app main.cpp other.cpp)\n");
    WriteFile(path("source/main.cpp"), "int other();\nint main() { return other(); }\n");
    WriteFile(path("source/other.cpp"), "int other() { return 0; }\n");
  }
  std::string path(const std::string& name) const { return folder_.path() + "/" + name; }
  CommandResult configure() const {
    return runCommand({"cmake", "-S", path("source"), "-B", path("project/build"), "-G", "Ninja"});
  }
  // The script as the user's command runs it: from start/, the command changes to project/.
  // On a terminal when asked (through script(1), which gives it one).
  CommandResult build(bool onTerminal) const {
    const std::string command = "cd '" + path("start") + "' && cd ../project && bash scripts/build_quietly.sh build";
    if (onTerminal) return runCommand({"script", "-qec", command, "/dev/null"});
    return runCommand({"bash", "-c", command});
  }

 private:
  TempFolder folder_{"hvx-quiet-build"};
};

// The path the failure names for the whole output, as the user would open it from start/.
std::string namedLog(const CommandResult& result, const std::string& start) {
  std::smatch match;
  if (!std::regex_search(result.output, match, std::regex("The whole output is in (.*)\\.\r?\n"))) return "";
  const std::filesystem::path named = match[1].str();
  return named.is_absolute() ? named.string() : (std::filesystem::path(start) / named).string();
}

struct Failure {
  const char* what;
  const char* mainSource;      // main.cpp as the fault leaves it
  const char* cmakeAddition;   // added to CMakeLists.txt after the first build, or ""
  std::vector<std::string> cause;   // lines that say why, each shown
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.what; }

class FailedBuild : public ::testing::TestWithParam<std::tuple<Failure, bool>> {};

TEST_P(FailedBuild, ShowsWhyAndWhereTheLogIsAndNothingLooksDone) {
  const auto& [failure, onTerminal] = GetParam();
  TinyProject project;
  const CommandResult configured = project.configure();
  ASSERT_TRUE(configured.succeeded()) << configured.output;
  if (*failure.cmakeAddition != '\0') {
    // CMake's error comes when ninja runs CMake again before the build.
    ASSERT_TRUE(project.build(false).succeeded());
    WriteFile(project.path("source/CMakeLists.txt"),
              ReadFile(project.path("source/CMakeLists.txt")) + failure.cmakeAddition);
  }
  WriteFile(project.path("source/main.cpp"), failure.mainSource);

  const CommandResult result = project.build(onTerminal);
  EXPECT_NE(result.exitCode, 0) << result.output;
  for (const std::string& line : failure.cause) EXPECT_NE(result.output.find(line), std::string::npos) << line << "\n" << result.output;
  EXPECT_EQ(result.output.find("100%"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("3 of 3"), std::string::npos) << result.output;
  const std::string log = namedLog(result, project.path("start"));
  ASSERT_FALSE(log.empty()) << result.output;
  EXPECT_NE(ReadFile(log).find(failure.cause.front()), std::string::npos) << log << " does not open from start/";
}

const Failure kFailures[] = {
    {"an undefined reference at the link", "int missing();\nint main() { return missing(); }\n", "",
     {"undefined reference to `missing()'", "collect2: error: ld returned 1 exit status", "FAILED: app"}},
    {"a compiler's error with its line of code", "int main() {\n  return undeclared_name;\n}\n", "",
     {"undeclared_name", "|   return undeclared_name;", "error:"}},
    {"CMake's error with its text",
     "int other();\nint main() { return other(); }\n",
     "message(FATAL_ERROR \"the tiny project needs a newer kit\\nsecond paragraph of the reason\")\n",
     {"the tiny project needs a newer kit", "second paragraph of the reason", "CMake Error at CMakeLists.txt:4"}},
};

INSTANTIATE_TEST_SUITE_P(Faults, FailedBuild, ::testing::Combine(::testing::ValuesIn(kFailures), ::testing::Bool()),
                         [](const auto& info) {
                           const std::string what = std::get<0>(info.param).what;
                           std::string name;
                           for (const char c : what)
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name + (std::get<1>(info.param) ? "OnATerminal" : "ThroughAPipe");
                         });

// A build that succeeds says at its end that every step is done, and only then.
TEST(QuietBuild, ASucceededBuildEndsWithAllItsStepsDone) {
  TinyProject project;
  const CommandResult configured = project.configure();
  ASSERT_TRUE(configured.succeeded()) << configured.output;
  const CommandResult result = project.build(false);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  const std::string end = "  3 of 3 steps (100%), done.\n";
  ASSERT_GE(result.output.size(), end.size()) << result.output;
  EXPECT_EQ(result.output.substr(result.output.size() - end.size()), end) << result.output;
  EXPECT_EQ(result.output.find("100%"), result.output.size() - end.size() + end.find("100%")) << "100% came before the end";
}

}  // namespace
}  // namespace hvx::testsupport
