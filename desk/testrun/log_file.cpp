/*
 * Writes log files a line at a time: each call opens the file, appends or truncates, and closes it
 * again, turning any failure into false plus a message built from the C library's text for errno.
 */
#include "desk/testrun/log_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hvx::desk {
namespace {

// Fills `error` with "<what> <path>: <system reason>" only when the caller passed one; it always
// returns false, so callers can return its result directly.
bool fail(std::string* error, const std::string& what, const std::string& path, int code) {
  if (error) *error = what + " " + path + ": " + std::strerror(code);
  return false;
}

}  // namespace

bool appendLogLine(const std::string& path, const std::string& text, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) return fail(error, "cannot open", path, errno);
  const std::string line = text + "\r\n";
  const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
  // Saved before fclose, which may change errno and would otherwise hide the reason the write
  // failed.
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written) return fail(error, "cannot write", path, writeError);
  if (!closed) return fail(error, "cannot write", path, errno);
  return true;
}

bool emptyLogFile(const std::string& path, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return fail(error, "cannot open", path, errno);
  if (std::fclose(file) != 0) return fail(error, "cannot write", path, errno);
  return true;
}

}  // namespace hvx::desk
