/*
 * Splits /proc/cpuinfo, read up to 4 MiB, into blocks of trimmed key/value maps. Each "key :
 * value" line sets one entry, and a blank line closes a non-empty block.
 */
#include "hwdesc/cpuinfo.h"

#include <string_view>

namespace hvx::hwdesc {
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<CpuinfoBlock> readCpuinfo(const platform::SysRoot& root) {
  std::vector<CpuinfoBlock> blocks;
  const auto text = root.readFile("/proc/cpuinfo", 4u << 20);
  if (!text) return blocks;
  std::string_view rest = *text;
  CpuinfoBlock current;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      // Non-blank lines without a colon are ignored. A line holding only "\r" counts as blank.
      if (trim(line).empty() && !current.empty()) blocks.push_back(std::move(current)), current.clear();
      continue;
    }
    current[std::string(trim(line.substr(0, colon)))] = std::string(trim(line.substr(colon + 1)));
  }
  // A final block with no blank line after it is still kept.
  if (!current.empty()) blocks.push_back(std::move(current));
  return blocks;
}

}  // namespace hvx::hwdesc
