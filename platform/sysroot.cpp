#include "platform/sysroot.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace hvx::platform {
namespace fs = std::filesystem;

namespace {

std::atomic<const SysRoot*> g_replacement{nullptr};

const SysRoot& defaultRoot() {
  static const SysRoot instance = [] {
    const char* env = std::getenv("HVX_SYSROOT");
    return SysRoot(env != nullptr && *env != '\0' ? std::string(env) : std::string("/"));
  }();
  return instance;
}

std::string_view trimRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string_view trim(std::string_view text) {
  text = trimRight(text);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

}  // namespace

SysRoot::SysRoot(std::string root) : root_(std::move(root)) {
  if (root_.empty()) root_ = "/";
  // "/fixture/" and "/fixture" are the same root; "/" stays "/".
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

const SysRoot& SysRoot::system() {
  const SysRoot* replacement = g_replacement.load(std::memory_order_acquire);
  return replacement != nullptr ? *replacement : defaultRoot();
}

void SysRoot::setSystem(const SysRoot* replacement) {
  g_replacement.store(replacement, std::memory_order_release);
}

std::string SysRoot::path(std::string_view absolute) const {
  std::string result;
  if (isLive()) {
    if (absolute.empty() || absolute.front() != '/') result = "/";
    result.append(absolute);
    return result;
  }
  result = root_;
  if (absolute.empty() || absolute.front() != '/') result.push_back('/');
  result.append(absolute);
  return result;
}

bool SysRoot::exists(std::string_view absolute) const {
  std::error_code ec;
  return fs::exists(path(absolute), ec);
}

bool SysRoot::isDirectory(std::string_view absolute) const {
  std::error_code ec;
  return fs::is_directory(path(absolute), ec);
}

std::optional<std::string> SysRoot::readFile(std::string_view absolute, size_t maxBytes) const {
  std::ifstream in(path(absolute), std::ios::binary);
  if (!in) return std::nullopt;
  // sysfs and procfs files report a size of 4096 or 0, so read until the end instead of
  // trusting the size.
  std::string content;
  char buffer[4096];
  while (content.size() < maxBytes) {
    const size_t want = std::min(sizeof buffer, maxBytes - content.size());
    in.read(buffer, static_cast<std::streamsize>(want));
    const std::streamsize got = in.gcount();
    if (got > 0) content.append(buffer, static_cast<size_t>(got));
    if (!in) break;
  }
  if (in.bad()) return std::nullopt;
  return content;
}

std::optional<std::string> SysRoot::readLine(std::string_view absolute) const {
  auto content = readFile(absolute, 64 * 1024);
  if (!content) return std::nullopt;
  std::string_view text = *content;
  const size_t end = text.find('\n');
  if (end != std::string_view::npos) text = text.substr(0, end);
  return std::string(trimRight(text));
}

std::optional<long long> SysRoot::readInteger(std::string_view absolute) const {
  auto line = readLine(absolute);
  if (!line) return std::nullopt;
  std::string text(trim(*line));
  if (text.empty()) return std::nullopt;
  size_t digits = 0;
  if (text[0] == '-' || text[0] == '+') digits = 1;
  int base = 10;
  if (text.size() > digits + 1 && text[digits] == '0' && (text[digits + 1] == 'x' || text[digits + 1] == 'X')) {
    base = 16;
  }
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, base);
  if (errno != 0 || end == text.c_str() || *end != '\0') return std::nullopt;
  // strtoll accepts "0x" alone as 0 with end after "0": the check above rejects it.
  return value;
}

std::vector<std::string> SysRoot::list(std::string_view absolute) const {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(path(absolute), ec);
  if (ec) return names;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> SysRoot::readLink(std::string_view absolute) const {
  std::error_code ec;
  const fs::path target = fs::read_symlink(path(absolute), ec);
  if (ec) return std::nullopt;
  return target.string();
}

std::optional<std::string> SysRoot::linkBaseName(std::string_view absolute) const {
  auto target = readLink(absolute);
  if (!target) return std::nullopt;
  std::string_view text = *target;
  while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  const size_t slash = text.rfind('/');
  if (slash != std::string_view::npos) text = text.substr(slash + 1);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

}  // namespace hvx::platform
