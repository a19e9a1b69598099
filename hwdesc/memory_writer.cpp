// MEMORY: the kernel's memory counters, in bytes, 64-bit.
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "hwdesc/class_writers.h"

namespace hvx::hwdesc {
namespace {

// A "Key:   1234 kB" line of /proc/meminfo in bytes.
std::optional<uint64_t> meminfoBytes(std::string_view meminfo, std::string_view key) {
  size_t at = 0;
  while (at < meminfo.size()) {
    const size_t end = std::min(meminfo.find('\n', at), meminfo.size());
    std::string_view line = meminfo.substr(at, end - at);
    at = end + 1;
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':') continue;
    line.remove_prefix(key.size() + 1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    uint64_t value = 0;
    const auto [rest, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (ec != std::errc()) return std::nullopt;
    const std::string_view unit(rest, static_cast<size_t>(line.data() + line.size() - rest));
    if (unit == " kB") {
      if (value > UINT64_MAX / 1024) return std::nullopt;
      return value * 1024;
    }
    return unit.empty() ? std::optional<uint64_t>(value) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// Total and free physical memory are MemTotal and MemAvailable; the page file is swap. The
// user address space has no kernel source, so TOTALVIRTUAL and FREEVIRTUAL are left out.
void writeMemory(const Description& description, int32_t /*index*/, const Machine& machine) {
  xml::NodePtr memory = description.create("MEMORY");
  xmlNode* element = description.attach(memory);
  if (element == nullptr) return;
  const auto meminfo = machine.root.readFile("/proc/meminfo", 64 * 1024);
  if (!meminfo) return;
  const std::pair<const char*, const char*> fields[] = {
      {"TOTALPHYSICAL", "MemTotal"},
      {"FREEPHYSICAL", "MemAvailable"},
      {"TOTALPAGEFILE", "SwapTotal"},
      {"FREEPAGEFILE", "SwapFree"},
  };
  for (const auto& [name, key] : fields) {
    if (const auto bytes = meminfoBytes(*meminfo, key)) addNumber(element, name, *bytes);
  }
}

}  // namespace hvx::hwdesc
