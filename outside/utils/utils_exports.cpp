// The flat exports of libHVXUtils.so. Nothing is thrown across them.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "outside/utils/hvx_utils.h"
#include "outside/utils/installed_programs.h"
#include "outside/utils/menu_shortcuts.h"
#include "platform/item_list.h"
#include "platform/sysroot.h"

namespace {

using hvx::platform::itemsThatFit;
using hvx::platform::joinFirstItems;

struct OutList {
  char* buffer;
  int32_t* length;
  const std::vector<std::string>* items;
};

// An entry as a list item. A NUL byte would end the item there and an empty item would end the
// whole list; either way item n of one list would stop describing entry n of the others. Each
// such byte, and an empty entry, is shown as U+FFFD, the sign for what cannot be shown.
std::string listItem(const std::string& entry) {
  static constexpr const char* kReplacement = "\xEF\xBF\xBD";
  if (entry.empty()) return kReplacement;
  std::string item;
  item.reserve(entry.size());
  for (const char c : entry) {
    if (c == '\0') item += kReplacement;
    else item += c;
  }
  return item;
}

size_t neededBytes(const std::vector<std::string>& items) {
  size_t bytes = 1;
  for (const std::string& item : items) bytes += item.size() + 1;
  return bytes;
}

// Writes the lists of one call, all cut to the same number of whole items. 0 (with the
// lengths each whole list needs) when a list has items and not even one fits.
int32_t deliver(std::vector<OutList> lists) {
  for (const OutList& out : lists)
    if (out.buffer == nullptr || out.length == nullptr) return 0;
  size_t count = SIZE_MAX;
  for (const OutList& out : lists) {
    const size_t capacity = *out.length > 0 ? static_cast<size_t>(*out.length) : 0;
    count = std::min(count, itemsThatFit(*out.items, capacity));
  }
  const bool anyItems = !lists.front().items->empty();
  if ((anyItems && count == 0) || count == SIZE_MAX) {
    for (const OutList& out : lists) {
      const size_t needed = neededBytes(*out.items);
      *out.length = needed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(needed);
    }
    return 0;
  }
  for (const OutList& out : lists) {
    const std::string list = joinFirstItems(*out.items, count);
    if (static_cast<size_t>(*out.length) < list.size()) return 0;   // an empty list in a 0-byte buffer
    std::memcpy(out.buffer, list.data(), list.size());
    *out.length = static_cast<int32_t>(list.size());
  }
  return 1;
}

}  // namespace

HVX_EXTERN_C int32_t GetAddRemovePrograms(char* names, int32_t* namesLength, char* keys, int32_t* keysLength,
                                          char* uninstall, int32_t* uninstallLength) {
  try {
    std::vector<std::string> n, k, u;
    for (const auto& program : hvx::utils::installedPrograms(hvx::platform::SysRoot::system())) {
      n.push_back(listItem(program.name));
      k.push_back(listItem(program.key));
      u.push_back(listItem(program.uninstall));
    }
    return deliver({{names, namesLength, &n}, {keys, keysLength, &k}, {uninstall, uninstallLength, &u}});
  } catch (const std::exception&) {
    return 0;
  }
}

HVX_EXTERN_C int32_t GetInvalidStartMenuShortcuts(char* paths, int32_t* pathsLength, char* targets,
                                                  int32_t* targetsLength) {
  try {
    std::vector<std::string> p, t;
    for (const auto& shortcut : hvx::utils::invalidShortcuts()) {
      p.push_back(listItem(shortcut.path));
      t.push_back(listItem(shortcut.target));
    }
    return deliver({{paths, pathsLength, &p}, {targets, targetsLength, &t}});
  } catch (const std::exception&) {
    return 0;
  }
}

HVX_EXTERN_C int32_t DeleteInvalidARP(const char* /*key*/, int32_t /*reserved*/) { return 0; }

HVX_EXTERN_C int32_t DeleteInvalidShortcut(const char* path) {
  try {
    return path != nullptr && hvx::utils::deleteInvalidShortcut(path) ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}
