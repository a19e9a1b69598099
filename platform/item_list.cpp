/*
 * Builds and reads item lists: joining writes each item with its NUL and then one closing NUL, and
 * every reader goes through splitItemList, so lookup and removal see the same items.
 */
#include "platform/item_list.h"

namespace hvx::platform {

std::string joinItemList(const std::vector<std::string>& items) { return joinFirstItems(items, items.size()); }

std::string joinFirstItems(const std::vector<std::string>& items, size_t count) {
  std::string list;
  for (size_t i = 0; i < count && i < items.size(); ++i) {
    list += items[i];
    list += '\0';
  }
  list += '\0';
  return list;
}

std::vector<std::string> splitItemList(std::string_view list) {
  std::vector<std::string> items;
  size_t pos = 0;
  // A NUL where an item would start ends the list; a last item without its NUL is still taken.
  while (pos < list.size() && list[pos] != '\0') {
    size_t end = list.find('\0', pos);
    if (end == std::string_view::npos) end = list.size();
    items.emplace_back(list.substr(pos, end - pos));
    pos = end + 1;
  }
  return items;
}

std::string itemAt(std::string_view list, size_t n) {
  const std::vector<std::string> items = splitItemList(list);
  if (n == 0 || n > items.size()) return {};
  return items[n - 1];
}

size_t itemsThatFit(const std::vector<std::string>& items, size_t capacity) {
  if (capacity == 0) return 0;
  size_t used = 1;   // the closing NUL
  size_t count = 0;
  for (const std::string& item : items) {
    // Example: {"ab", "c"} needs 1 + 3 + 2 = 6 bytes, so both fit in 6 but only "ab" in 5. An
    // empty item stops the count, as it would end the list.
    if (item.empty() || used + item.size() + 1 > capacity) break;
    used += item.size() + 1;
    ++count;
  }
  return count;
}

std::string removeItem(std::string_view list, size_t n) {
  std::vector<std::string> items = splitItemList(list);
  if (n == 0 || n > items.size()) return joinItemList(items);
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(n - 1));
  return joinItemList(items);
}

}  // namespace hvx::platform
