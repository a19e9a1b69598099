#include "cleanup/installed_program_lists.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "cleanup/cleanup_list_parser.h"
#include "cleanup/cleanup_lists.h"
#include "platform/item_list.h"

namespace hvx::cleanup {
namespace {

// Names, registry keys, uninstall strings: the order of GetAddRemovePrograms' arguments.
using Buffers = std::array<std::string, 3>;
using Lengths = std::array<int32_t, 3>;

int32_t callLibrary(ICleanupLibrary& library, Buffers& buffers, Lengths& lengths) {
  return library.GetAddRemovePrograms(buffers[0].data(), &lengths[0], buffers[1].data(), &lengths[1],
                                      buffers[2].data(), &lengths[2]);
}

// Room kept in every buffer of a list too long for the capacity, so that the line which says
// it was cut still fits beside the names kept.
constexpr int64_t kLongestLength = static_cast<int64_t>(kCleanupListCapacity - kCleanupListCutLine.size() - 1);

}  // namespace

std::optional<ProgramLists> ListInstalledPrograms(ICleanupLibrary& library) {
  Buffers buffers = {std::string(1, '\0'), std::string(1, '\0'), std::string(1, '\0')};
  Lengths lengths = {1, 1, 1};
  int32_t result = callLibrary(library, buffers, lengths);
  bool cut = false;
  for (int32_t& length : lengths) {
    cut = cut || int64_t{length} > kLongestLength;
    length = static_cast<int32_t>(std::clamp<int64_t>(int64_t{length} + 100, 1, kLongestLength));
  }
  if (result == 0) {
    for (size_t i = 0; i < buffers.size(); ++i) buffers[i].assign(static_cast<size_t>(lengths[i]), '\0');
    result = callLibrary(library, buffers, lengths);
  } else {
    cut = false;   // the lists came whole in the first call
  }
  if (result == 0) return std::nullopt;

  // Whatever the library wrote, up to the first empty item; the buffers began all NUL.
  std::vector<std::string> names = platform::splitItemList(buffers[0]);
  if (cut) names.emplace_back(kCleanupListCutLine);
  return ProgramLists{platform::joinItemList(names), platform::joinItemList(platform::splitItemList(buffers[1])),
                      platform::joinItemList(platform::splitItemList(buffers[2]))};
}

}  // namespace hvx::cleanup
