/*
 * Derives the names the clean-up window shows from a shortcut path, and keeps aligned item lists
 * in step. storeAlignedLists cuts every list to one shared item count, and removeEntry takes the
 * same entry out of each, so item n of each list still describes one entry.
 */
#include "cleanup/cleanup_lists.h"

#include <algorithm>

#include "platform/item_list.h"

namespace hvx::cleanup {

std::string ShortcutDisplayName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: for "a.b/c", dot=1 < start=4, so "c" comes
  // back whole.
  if (dot == std::string::npos || dot < start) return path.substr(start);
  return path.substr(start, dot - start);
}

std::string ShortcutFolder(const std::string& path) {
  const size_t last = path.rfind('/');
  if (last == std::string::npos) return {};
  const size_t menu = path.find("/applications/");
  // For "/usr/share/applications/x/y.desktop", menu=10 and last=25, so the result is
  // "applications/x/".
  if (menu == std::string::npos || menu >= last) return path.substr(0, last + 1);
  return path.substr(menu + 1, last - menu);
}

std::vector<std::string> storeAlignedLists(const std::vector<std::string>& lists) {
  std::vector<std::vector<std::string>> items;
  size_t entries = SIZE_MAX;
  for (const std::string& list : lists) {
    items.push_back(platform::splitItemList(list));
    // Only a list cut for room shortens the others; a list that ends early at an empty value
    // (a missing key) leaves the rest of the entries listed.
    const size_t fit = platform::itemsThatFit(items.back(), kCleanupListCapacity);
    if (fit < items.back().size()) entries = std::min(entries, fit);
  }
  std::vector<std::string> stored;
  for (const auto& each : items) stored.push_back(platform::joinFirstItems(each, entries));
  return stored;
}

std::vector<std::string> removeEntry(const std::vector<std::string>& lists, size_t n) {
  std::vector<std::string> out;
  for (const std::string& list : lists) out.push_back(platform::removeItem(list, n));
  return out;
}

}  // namespace hvx::cleanup
