#include "cleanup/library_lists.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "cleanup/cleanup_list_parser.h"
#include "cleanup/cleanup_lists.h"
#include "platform/item_list.h"

namespace hvx::cleanup {
namespace {

// Names, registry keys, uninstall strings: the order of GetAddRemovePrograms' arguments.
using ProgramBuffers = std::array<std::vector<char>, 3>;
using ProgramLengths = std::array<int32_t, 3>;

// A buffer for a list of `length` bytes. Never smaller than the size the library's callers have
// always handed it, so a library that writes more than it is told still writes into the buffer.
std::vector<char> buffer(int32_t length) {
  return std::vector<char>(std::max(kLibraryBufferBytes, static_cast<size_t>(std::max(length, 0))), '\0');
}

int32_t listPrograms(ICleanupLibrary& library, ProgramBuffers& buffers, ProgramLengths& lengths) {
  return library.GetAddRemovePrograms(buffers[0].data(), &lengths[0], buffers[1].data(), &lengths[1],
                                      buffers[2].data(), &lengths[2]);
}

// The whole list the library wrote into `written`, up to its first empty item (the buffer began
// all NUL).
std::vector<std::string> items(const std::vector<char>& written) {
  return platform::splitItemList(std::string_view(written.data(), written.size()));
}

// Room kept in every buffer of a list too long for the capacity, so that the line which says it
// was cut still fits beside the names kept.
constexpr int64_t kLongestLength = static_cast<int64_t>(kCleanupListCapacity - kCleanupListCutLine.size() - 1);

}  // namespace

std::optional<ProgramLists> ListInstalledPrograms(ICleanupLibrary& library) {
  ProgramLengths lengths = {1, 1, 1};
  ProgramBuffers buffers = {buffer(1), buffer(1), buffer(1)};
  int32_t result = listPrograms(library, buffers, lengths);
  bool cut = false;
  for (int32_t& length : lengths) {
    cut = cut || int64_t{length} > kLongestLength;
    length = static_cast<int32_t>(std::clamp<int64_t>(int64_t{length} + 100, 1, kLongestLength));
  }
  if (result == 0) {
    for (size_t i = 0; i < buffers.size(); ++i) buffers[i] = buffer(lengths[i]);
    result = listPrograms(library, buffers, lengths);
  } else {
    cut = false;   // the lists came whole in the first call
  }
  if (result == 0) return std::nullopt;

  std::vector<std::string> names = items(buffers[0]);
  if (cut) names.emplace_back(kCleanupListCutLine);
  return ProgramLists{platform::joinItemList(names), platform::joinItemList(items(buffers[1])),
                      platform::joinItemList(items(buffers[2]))};
}

std::optional<ShortcutLists> ListInvalidShortcuts(ICleanupLibrary& library) {
  std::vector<char> paths = buffer(0), targets = buffer(0);
  int32_t lengths[2] = {static_cast<int32_t>(kLibraryBufferBytes), static_cast<int32_t>(kLibraryBufferBytes)};
  if (library.GetInvalidStartMenuShortcuts(paths.data(), &lengths[0], targets.data(), &lengths[1]) == 0)
    return std::nullopt;
  return ShortcutLists{platform::joinItemList(items(paths)), platform::joinItemList(items(targets))};
}

}  // namespace hvx::cleanup
