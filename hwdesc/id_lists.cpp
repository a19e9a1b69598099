#include "hwdesc/id_lists.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace hvx::hwdesc {
namespace {

constexpr size_t kMaxIdListBytes = 16u << 20;

// A read-only mapping of one list file.
class MappedList {
 public:
  MappedList(void* data, size_t size) : data_(data), size_(size) {}
  ~MappedList() { ::munmap(data_, size_); }
  MappedList(const MappedList&) = delete;
  MappedList& operator=(const MappedList&) = delete;
  std::string_view text() const { return {static_cast<const char*>(data_), size_}; }

  // Names found before, misses included: a description asks for the same few ids again and
  // again, and each is searched for once (the list is indexed lazily, by what is asked).
  template <typename Search>
  std::string remembered(uint64_t key, Search&& search) const {
    {
      std::lock_guard lock(mutex_);
      if (const auto it = found_.find(key); it != found_.end()) return it->second;
    }
    std::string name = search();
    std::lock_guard lock(mutex_);
    found_.emplace(key, name);
    return name;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::unordered_map<uint64_t, std::string> found_;
  void* data_;
  size_t size_;
};

std::optional<uint16_t> hex4(std::string_view text) {
  if (text.size() < 4) return std::nullopt;
  uint16_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + 4, value, 16);
  if (ec != std::errc() || end != text.data() + 4) return std::nullopt;
  return value;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::string_view lineAt(std::string_view text, size_t start) {
  const size_t end = text.find('\n', start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

size_t nextLine(std::string_view text, size_t start) {
  const size_t end = text.find('\n', start);
  return end == std::string_view::npos ? text.size() : end + 1;
}

// "8086  Intel Corporation": four hexadecimal digits at the start of the line, a blank.
std::optional<uint16_t> vendorId(std::string_view line) {
  if (line.size() < 6 || line[4] != ' ') return std::nullopt;
  return hex4(line);
}

// The first vendor line that starts at or after offset; npos when none follows (the class
// and language tables at the end hold no vendor lines).
size_t vendorLineFrom(std::string_view text, size_t offset) {
  size_t at = offset == 0 || text[offset - 1] == '\n' ? offset : nextLine(text, offset);
  while (at < text.size()) {
    if (vendorId(lineAt(text, at))) return at;
    at = nextLine(text, at);
  }
  return std::string_view::npos;
}

size_t findVendor(std::string_view text, uint16_t vendor) {
  // The vendor's line, when listed, starts in [low, high).
  size_t low = 0;
  size_t high = text.size();
  while (high - low > 4096) {
    const size_t middle = low + (high - low) / 2;
    const size_t line = vendorLineFrom(text, middle);
    if (line == std::string_view::npos || line >= high) {
      high = middle;
      continue;
    }
    const uint16_t id = *vendorId(lineAt(text, line));
    if (id == vendor) return line;
    if (id > vendor) {
      high = middle;   // the first vendor line from the middle on is already past it
    } else {
      low = line + 1;
    }
  }
  for (size_t at = vendorLineFrom(text, low); at != std::string_view::npos && at < high;
       at = vendorLineFrom(text, nextLine(text, at))) {
    const uint16_t id = *vendorId(lineAt(text, at));
    if (id == vendor) return at;
    if (id > vendor) break;
  }
  return std::string_view::npos;
}

const std::vector<const char*>& listPaths(IdList list) {
  static const std::vector<const char*> pci = {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"};
  static const std::vector<const char*> usb = {"/usr/share/misc/usb.ids", "/usr/share/hwdata/usb.ids",
                                               "/var/lib/usbutils/usb.ids"};
  return list == IdList::Pci ? pci : usb;
}

// What tells one version of a list from another: the file itself, its size and its time.
std::string stampOf(const struct stat& info) {
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
         std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

// The list at `path` opened through the tree (regular files only, looked at before they are
// opened, links resolved inside the tree) and mapped; its stamp in `stamp`.
std::shared_ptr<const MappedList> mapFile(const platform::SysRoot& root, const char* path, std::string& stamp) {
  const platform::UniqueFd fd(root.openFile(path));
  struct stat opened {};
  if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0) return nullptr;
  if (opened.st_size <= 0 || static_cast<uint64_t>(opened.st_size) > kMaxIdListBytes) return nullptr;
  void* data = ::mmap(nullptr, static_cast<size_t>(opened.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (data == MAP_FAILED) return nullptr;
  stamp = stampOf(opened);
  return std::make_shared<const MappedList>(data, static_cast<size_t>(opened.st_size));
}

// The mapping of the first list found, kept for the life of the process and mapped again
// when the file changes. Whether it changed is seen through a path-only descriptor, which
// opens nothing; only a list to be mapped is opened.
std::shared_ptr<const MappedList> mappedList(const platform::SysRoot& root, IdList list) {
  static std::mutex mutex;
  static std::map<std::string, std::pair<std::string, std::shared_ptr<const MappedList>>> cache;
  for (const char* path : listPaths(list)) {
    const platform::UniqueFd node(root.openInside(path, O_PATH));
    struct stat info {};
    if (node.get() < 0 || ::fstat(node.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    std::lock_guard lock(mutex);
    auto& entry = cache[root.path(path)];
    if (entry.second == nullptr || entry.first != stampOf(info)) {
      std::string stamp;
      auto mapping = mapFile(root, path, stamp);
      if (mapping == nullptr) continue;
      entry = {std::move(stamp), std::move(mapping)};
    }
    return entry.second;
  }
  return nullptr;
}

}  // namespace

std::string idListVendor(const platform::SysRoot& root, IdList list, uint16_t vendor) {
  const auto mapping = mappedList(root, list);
  if (mapping == nullptr) return {};
  return mapping->remembered(uint64_t{1} << 32 | vendor, [&] {
    const std::string_view text = mapping->text();
    const size_t line = findVendor(text, vendor);
    if (line == std::string_view::npos) return std::string();
    return std::string(trimmed(lineAt(text, line).substr(5)));
  });
}

std::string idListProduct(const platform::SysRoot& root, IdList list, uint16_t vendor, uint16_t product) {
  const auto mapping = mappedList(root, list);
  if (mapping == nullptr) return {};
  return mapping->remembered(uint64_t{vendor} << 16 | product, [&] {
    const std::string_view text = mapping->text();
    const size_t vendorLine = findVendor(text, vendor);
    if (vendorLine == std::string_view::npos) return std::string();
    // Products follow their vendor, one tab in ("\t1c03  GP106"); subsystems two tabs in;
    // comments may stand between them.
    for (size_t at = nextLine(text, vendorLine); at < text.size(); at = nextLine(text, at)) {
      const std::string_view line = lineAt(text, at);
      if (line.empty() || line.front() == '#') continue;
      if (line.front() != '\t') break;
      if (line.size() < 7 || line[1] == '\t' || line[5] != ' ') continue;
      if (hex4(line.substr(1)) == product) return std::string(trimmed(line.substr(6)));
    }
    return std::string();
  });
}

}  // namespace hvx::hwdesc
