#pragma once
// Item lists: a text of items, each followed by one NUL character, the whole list closed by a
// further NUL. An empty item ends the list, so items are never empty. The clean-up tools hand
// their lists around in this form, from HVXUtils and from the tested computer alike.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hvx::platform {

// "a\0b\0\0" from {"a", "b"}; an empty list is "\0". Items are written as given: an empty
// item ends the list for every reader.
std::string joinItemList(const std::vector<std::string>& items);

// The items up to the first empty one (or the end of the text).
std::vector<std::string> splitItemList(std::string_view list);

// Item n, counted from 1: "" when the list has fewer items.
std::string itemAt(std::string_view list, size_t n);

// The number of leading items of `items` that fit, whole and with the closing NUL, into
// `capacity` bytes.
size_t itemsThatFit(const std::vector<std::string>& items, size_t capacity);

// The list of the first `count` items, closed.
std::string joinFirstItems(const std::vector<std::string>& items, size_t count);

// The list without item n (counted from 1); unchanged when there is no such item.
std::string removeItem(std::string_view list, size_t n);

}  // namespace hvx::platform
