// scripts/packages.txt against the outside programs of scripts/programs.txt: on a minimal Debian 12
// (nothing installed but the packages of priority "required"), installing the list brings each
// program's package, and that package holds the program (or, for a file such as the MIME
// database that the install builds, its install script makes it). apt-get only simulates the
// install, from this machine's package lists, with an empty package database of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/temp_folder.h"

namespace hvx::testsupport {
namespace {

struct Needed {
  std::string program;   // a name looked for in a bin folder, or an absolute path
  std::string package;
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

std::vector<Needed> programTable() {
  std::vector<Needed> table;
  for (const std::string& line : lines(ReadFile(HVX_PROGRAM_TABLE))) {
    std::istringstream fields(line);
    Needed needed;
    if (line.empty() || line[0] == '#' || !(fields >> needed.program >> needed.package)) continue;
    table.push_back(needed);
  }
  return table;
}

std::vector<std::string> packageList() {
  std::vector<std::string> packages;
  for (const std::string& line : lines(ReadFile(HVX_PROGRAM_PACKAGES)))
    if (!line.empty() && line[0] != '#') packages.push_back(line);
  return packages;
}

bool packageListsHere() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/var/lib/apt/lists", error))
    if (entry.path().filename().string().find("_Packages") != std::string::npos) return true;
  return false;
}

// The packages apt would install on a machine that has none, without recommends, as the set-up
// installs them.
std::set<std::string> installClosure(const std::vector<std::string>& packages, std::string& why) {
  TempFolder folder("hvx-closure");
  const std::string status = folder.path() + "/status";
  WriteFile(status, "");
  std::vector<std::string> argv = {"apt-get", "-s", "-o", "Dir::State::status=" + status, "install",
                                   "--no-install-recommends"};
  argv.insert(argv.end(), packages.begin(), packages.end());
  const CommandResult simulated = runCommand(argv);
  std::set<std::string> closure;
  if (!simulated.succeeded()) {
    why = simulated.output;
    return closure;
  }
  for (const std::string& line : lines(simulated.output)) {
    std::istringstream fields(line);
    std::string word, package;
    if (fields >> word >> package && word == "Inst") closure.insert(package);
  }
  return closure;
}

// The packages of priority "required" among those installed here: every Debian 12 has them.
std::set<std::string> requiredHere() {
  std::set<std::string> required;
  const CommandResult listed = runCommand({"dpkg-query", "-W", "-f=${Package} ${Priority}\\n"});
  for (const std::string& line : lines(listed.output)) {
    std::istringstream fields(line);
    std::string package, priority;
    if (fields >> package >> priority && priority == "required") required.insert(package);
  }
  return required;
}

// A file that the package's install makes rather than ships (the MIME database, built from the
// packages' parts): it is here, and the package's install script works in the file's folder.
bool madeByInstall(const std::string& package, const std::string& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  const CommandResult script = runCommand({"dpkg-query", "--control-path", package, "postinst"});
  const std::vector<std::string> paths = lines(script.output);
  if (!script.succeeded() || paths.empty() || paths[0].empty() || paths[0][0] != '/') return false;
  const std::string folder = std::filesystem::path(file).parent_path().string();
  return ReadFile(paths[0]).find(folder) != std::string::npos;
}

// Whether the installed package holds the program (in a bin folder) or the file, or makes the
// file when it is installed.
bool holds(const std::string& package, const std::string& program, std::string& why) {
  const CommandResult files = runCommand({"dpkg-query", "-L", package});
  if (!files.succeeded()) {
    why = package + " is not installed here (./test.sh's set-up installs it)";
    return false;
  }
  for (const std::string& file : lines(files.output)) {
    if (program[0] == '/' ? file == program : file.ends_with("/bin/" + program) || file.ends_with("/sbin/" + program))
      return true;
  }
  if (program[0] == '/' && madeByInstall(package, program)) return true;
  why = package + " holds no " + program + (program[0] == '/' ? ", and its install makes no file in that folder" : "");
  return false;
}

TEST(PackageList, BringsEveryOutsideProgramOnAMinimalDebian) {
  if (findTool("apt-get").empty() || !packageListsHere())
    GTEST_SKIP() << "no apt package lists on this machine to simulate the install with (apt-get update makes them)";
  const std::vector<Needed> table = programTable();
  ASSERT_FALSE(table.empty()) << HVX_PROGRAM_TABLE << " names no program";
  std::string why;
  const std::set<std::string> closure = installClosure(packageList(), why);
  ASSERT_FALSE(closure.empty()) << "apt-get could not simulate installing scripts/packages.txt:\n" << why;

  const std::set<std::string> required = requiredHere();
  for (const Needed& needed : table) {
    SCOPED_TRACE(needed.program);
    EXPECT_TRUE(closure.count(needed.package) != 0 || required.count(needed.package) != 0)
        << needed.package << " comes neither with scripts/packages.txt nor with a minimal Debian 12";
    std::string notHeld;
    EXPECT_TRUE(holds(needed.package, needed.program, notHeld)) << notHeld;
  }
}

// The building page's table of outside programs, as (program, package) rows: "| `cmake` | cmake | ... |".
std::set<std::pair<std::string, std::string>> documentedPrograms() {
  std::set<std::pair<std::string, std::string>> rows;
  for (const std::string& line : lines(ReadFile(HVX_BUILDING_PAGE))) {
    if (line.rfind("| `", 0) != 0) continue;
    std::istringstream cells(line.substr(1));
    std::string program, package;
    if (!std::getline(cells, program, '|') || !std::getline(cells, package, '|')) continue;
    std::istringstream programWord(program), packageWord(package);
    if (programWord >> program && packageWord >> package && program.size() > 2 && program.back() == '`')
      rows.emplace(program.substr(1, program.size() - 2), package);
  }
  return rows;
}

// The page shows the program table as it is: no row missing, none left over.
TEST(PackageList, TheBuildingPageShowsTheProgramTable) {
  std::set<std::pair<std::string, std::string>> table;
  for (const Needed& needed : programTable()) table.emplace(needed.program, needed.package);
  ASSERT_FALSE(table.empty()) << HVX_PROGRAM_TABLE << " names no program";
  const std::set<std::pair<std::string, std::string>> shown = documentedPrograms();
  for (const auto& [program, package] : table)
    EXPECT_EQ(shown.count({program, package}), 1u) << HVX_BUILDING_PAGE << " lacks " << program << " (" << package << ")";
  for (const auto& [program, package] : shown)
    EXPECT_EQ(table.count({program, package}), 1u) << HVX_BUILDING_PAGE << " shows " << program << " (" << package
                                                   << "), which " << HVX_PROGRAM_TABLE << " does not name";
}

}  // namespace
}  // namespace hvx::testsupport
