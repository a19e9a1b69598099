/*
 * Both checks go through Lookup, which treats a missing name, or a path running through something
 * that is not a folder, as a not_found status, and turns any other refusal into run-time error 75.
 * IsPlainExistingFile adds the hidden-name test to that, and DestinationPlaceExists falls back to
 * the folder the destination would be made in.
 */
#include "testlib/testers/network/path_checks.h"

#include <filesystem>
#include <system_error>

#include "runtime/error.h"

namespace hvxtest::network {
namespace {

namespace fs = std::filesystem;

constexpr int kErrPathAccess = 75;

// The status of a path, following links; not_found for a name that does not exist.
fs::file_status Lookup(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
    throw hvx::RuntimeError(kErrPathAccess, "Path/File access error");
  }
  return status;
}

bool IsHidden(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  return !name.empty() && name.front() == '.';
}

}  // namespace

bool IsPlainExistingFile(const std::string& path) {
  if (path.empty()) return false;
  return fs::is_regular_file(Lookup(path)) && !IsHidden(path);
}

bool DestinationPlaceExists(const std::string& destination) {
  if (IsPlainExistingFile(destination)) return true;
  const size_t slash = destination.rfind('/');
  // For "out/x.bin" the folder is "out/", for "/x.bin" it is "/", and for "x.bin" it is ".", so a
  // bare name is checked against the current folder.
  const std::string folder = slash == std::string::npos ? std::string(".") : destination.substr(0, slash + 1);
  return fs::is_directory(Lookup(folder));
}

}  // namespace hvxtest::network
