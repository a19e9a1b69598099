/*
 * Creates test trees on disk: a uniquely named temporary folder removed with its contents on
 * destruction, and a DriveFixture that copies the fixture system tree into one, creates the mount
 * folder and writes the mount table from its template. The helpers take the fixture and program
 * folders from environment variables, throwing when one is unset, and read or write whole files.
 * DriveFixture relies on root_ being declared before mount_, since mount_'s initialiser uses
 * root_.path().
 */
#include "tests/outside/drive_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace hvx::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "hvx-outside-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so it is given the string's own buffer.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

namespace {

std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Sorting makes the list independent of directory iteration order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<std::string> TempDir::entries() const { return entriesOf(path_); }

// The test main sets both for every test program.
std::string fixturesDir() {
  const char* fixtures = std::getenv("HVX_TEST_FIXTURES");
  if (fixtures == nullptr) throw std::runtime_error("HVX_TEST_FIXTURES is not set");
  return fixtures;
}

std::string binDir() {
  const char* bin = std::getenv("HVX_BIN_DIR");
  if (bin == nullptr) throw std::runtime_error("HVX_BIN_DIR is not set");
  return bin;
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeWholeFile(const std::string& path, const std::string& content) {
  // Parent folders are created first, so any path inside the tree can be written.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

DriveFixture::DriveFixture() : mount_(root_.path() + kMountPointInTree) {
  fs::copy(fs::path(fixturesDir()) / "outside" / "sysroot", root_.path(), fs::copy_options::recursive);
  fs::create_directories(mount_);
  const std::string templatePath = root_.path() + "/proc/self/mountinfo.in";
  std::string table = readWholeFile(templatePath);
  // Only the first "@MOUNT@" is replaced (7 is its length); a template without it makes find
  // return npos and replace throw.
  table.replace(table.find("@MOUNT@"), 7, kMountPointInTree);
  writeWholeFile(root_.path() + "/proc/self/mountinfo", table);
}

std::vector<std::string> DriveFixture::mountEntries() const { return entriesOf(mount_); }

std::string DriveFixture::makeDeviceImage(uint64_t bytes) const {
  const std::string path = root_.path() + "/dev/sda1";
  std::string content(static_cast<size_t>(bytes), '\0');
  // Byte i holds (i * 7 + 3) mod 256: 3, 10, 17, and so on.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + 3);
  writeWholeFile(path, content);
  return path;
}

}  // namespace hvx::testing
