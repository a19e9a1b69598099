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

// A buffer for a list of `length` bytes. Never smaller than the size the library's callers have
// always handed it, so a library that writes more than it is told still writes into the buffer.
std::vector<char> buffer(int32_t length) {
  return std::vector<char>(std::max(kLibraryBufferBytes, static_cast<size_t>(std::max(length, 0))), '\0');
}

// The whole list the library wrote into `written`, up to its first empty item (the buffer began
// all NUL).
std::vector<std::string> items(const std::vector<char>& written) {
  return platform::splitItemList(std::string_view(written.data(), written.size()));
}

// Room kept in every buffer of a list too long for the capacity, so that the line which says it
// was cut still fits beside the items kept.
constexpr int64_t kLongestLength = static_cast<int64_t>(kCleanupListCapacity - kCleanupListCutLine.size() - 1);

// N aligned lists fetched whole: `call(buffers, lengths)` first with every length 1, which gives
// back the length each whole list needs; each length is then raised by 100 (room for an item
// added between the two calls) and, when the first call delivered nothing, the call is made once
// more with buffers of those lengths. The first list ends with kCleanupListCutLine when a list
// needed more than the capacity. nullopt when no lists came.
template <size_t N, typename Call>
std::optional<std::array<std::vector<std::string>, N>> wholeLists(Call call) {
  std::array<int32_t, N> lengths;
  std::array<std::vector<char>, N> buffers;
  lengths.fill(1);
  for (auto& each : buffers) each = buffer(1);
  int32_t result = call(buffers, lengths);
  bool cut = false;
  for (int32_t& length : lengths) {
    cut = cut || int64_t{length} > kLongestLength;
    length = static_cast<int32_t>(std::clamp<int64_t>(int64_t{length} + 100, 1, kLongestLength));
  }
  if (result == 0) {
    for (size_t i = 0; i < N; ++i) buffers[i] = buffer(lengths[i]);
    result = call(buffers, lengths);
  } else {
    cut = false;   // the lists came whole in the first call
  }
  if (result == 0) return std::nullopt;
  std::array<std::vector<std::string>, N> lists;
  for (size_t i = 0; i < N; ++i) lists[i] = items(buffers[i]);
  if (cut) lists[0].emplace_back(kCleanupListCutLine);
  return lists;
}

}  // namespace

std::optional<ProgramLists> ListInstalledPrograms(ICleanupLibrary& library) {
  const auto lists = wholeLists<3>([&library](auto& buffers, auto& lengths) {
    return library.GetAddRemovePrograms(buffers[0].data(), &lengths[0], buffers[1].data(), &lengths[1],
                                        buffers[2].data(), &lengths[2]);
  });
  if (!lists) return std::nullopt;
  return ProgramLists{platform::joinItemList((*lists)[0]), platform::joinItemList((*lists)[1]),
                      platform::joinItemList((*lists)[2])};
}

std::optional<ShortcutLists> ListInvalidShortcuts(ICleanupLibrary& library) {
  const auto lists = wholeLists<2>([&library](auto& buffers, auto& lengths) {
    return library.GetInvalidStartMenuShortcuts(buffers[0].data(), &lengths[0], buffers[1].data(), &lengths[1]);
  });
  if (!lists) return std::nullopt;
  return ShortcutLists{platform::joinItemList((*lists)[0]), platform::joinItemList((*lists)[1])};
}

}  // namespace hvx::cleanup
