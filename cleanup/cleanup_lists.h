#pragma once
// The clean-up window's lists: the item lists it keeps per tab and the names it shows for a
// shortcut path.
#include <cstddef>
#include <string>
#include <vector>

namespace hvx::cleanup {

// Each list the window keeps holds at most this many bytes, closing NULs included: many times
// what a machine with every package of its distribution installed would list, so that only a
// broken or hostile source is ever cut.
inline constexpr size_t kCleanupListCapacity = size_t{16} << 20;
// No buffer handed to the clean-up library is smaller than this, the size its callers have always
// given it; the invalid shortcuts are listed in buffers of exactly this size.
inline constexpr size_t kLibraryBufferBytes = 32000;

// The text between the last "/" and the last "." of a shortcut path (its file name without
// its extension).
std::string ShortcutDisplayName(const std::string& path);
// The folder part of a shortcut path from the menu folder on: the text after the "/" that
// opens the first "/applications/", up to and including the last "/"; without one, the whole
// folder part with its final "/".
std::string ShortcutFolder(const std::string& path);

// Lists that belong together (item n of each describes one entry): when one must be cut to fit
// into kCleanupListCapacity, all are cut after the same whole item.
std::vector<std::string> storeAlignedLists(const std::vector<std::string>& lists);

// The lists with entry n (counted from 1) taken out of each.
std::vector<std::string> removeEntry(const std::vector<std::string>& lists, size_t n);

}  // namespace hvx::cleanup
