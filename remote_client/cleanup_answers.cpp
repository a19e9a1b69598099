#include "remote_client/cleanup_answers.h"

#include <exception>
#include <vector>

#include "cleanup/cleanup_list_parser.h"
#include "cleanup/cleanup_lists.h"
#include "platform/item_list.h"

namespace hvx::remoteclient {
namespace {

using cleanup::kCleanupListCapacity;

// The library's lists in buffers of the clean-up window's size; empty lists when the call
// failed or the library is missing.
std::vector<std::string> shortcutLists(cleanup::ICleanupLibrary& library) {
  std::vector<std::string> buffers(2, std::string(kCleanupListCapacity, '\0'));
  int32_t lengths[2] = {static_cast<int32_t>(kCleanupListCapacity), static_cast<int32_t>(kCleanupListCapacity)};
  try {
    if (library.GetInvalidStartMenuShortcuts(buffers[0].data(), &lengths[0], buffers[1].data(), &lengths[1]) == 0)
      return {std::string(1, '\0'), std::string(1, '\0')};
  } catch (const std::exception&) {
    return {std::string(1, '\0'), std::string(1, '\0')};
  }
  return buffers;
}

std::vector<std::string> programLists(cleanup::ICleanupLibrary& library) {
  std::vector<std::string> buffers(3, std::string(kCleanupListCapacity, '\0'));
  int32_t lengths[3] = {static_cast<int32_t>(kCleanupListCapacity), static_cast<int32_t>(kCleanupListCapacity),
                        static_cast<int32_t>(kCleanupListCapacity)};
  try {
    if (library.GetAddRemovePrograms(buffers[0].data(), &lengths[0], buffers[1].data(), &lengths[1],
                                     buffers[2].data(), &lengths[2]) == 0)
      return std::vector<std::string>(3, std::string(1, '\0'));
  } catch (const std::exception&) {
    return std::vector<std::string>(3, std::string(1, '\0'));
  }
  return buffers;
}

}  // namespace

std::string CleanupListAnswer(cleanup::ICleanupLibrary& library, int32_t code) {
  if (code == 1) {
    const auto lists = programLists(library);
    return cleanup::ProgramsListXml(lists[0], lists[2], lists[1]);   // names, uninstall commands, keys
  }
  const auto lists = shortcutLists(library);
  return cleanup::ShortcutsListXml(lists[0], lists[1]);
}

int32_t CleanupDeleteAnswer(cleanup::ICleanupLibrary& library, int32_t code, const std::string& what) {
  try {
    if (code == 2) return library.DeleteInvalidARP(what, 0);
    if (code == 6) return library.DeleteInvalidShortcut(what);
  } catch (const std::exception&) {
  }
  return 0;
}

int32_t CleanupDeleteAllAnswer(cleanup::ICleanupLibrary& library) {
  const auto paths = platform::splitItemList(shortcutLists(library)[0]);
  if (paths.empty()) return 0;
  for (const std::string& path : paths)
    if (CleanupDeleteAnswer(library, 6, path) == 0) return 0;
  return 1;
}

}  // namespace hvx::remoteclient
