#include "platform/paths.h"
#include "testlib/testers/basTests/bas_tests.h"

namespace hvxtest::basTests {
namespace {

// An address inside this library, to find the library's own folder (the program may lie in
// another one, as test programs do).
const char kAnchor = 0;

}  // namespace

std::string ProgramFilePath(const std::string& name) {
  std::string folder = hvx::platform::folderOfAddress(&kAnchor);
  if (folder.empty()) folder = hvx::platform::moduleFolder();
  return hvx::platform::joinPath(folder, name);
}

}  // namespace hvxtest::basTests
