#include "remote_client/cleanup_answers.h"

#include <exception>
#include <optional>
#include <vector>

#include "cleanup/cleanup_list_parser.h"
#include "cleanup/cleanup_lists.h"
#include "cleanup/installed_program_lists.h"
#include "outside/remote/frame_codec.h"
#include "platform/item_list.h"

namespace hvx::remoteclient {
namespace {

using cleanup::kShortcutListBytes;

// An answer always fits one message.
static_assert(cleanup::kMaxCleanupListXmlBytes <= remote::kMaxBodyLength - 16);

// The library's shortcut lists in buffers of the clean-up window's size; empty lists when the
// call failed or the library is missing.
std::vector<std::string> shortcutLists(cleanup::ICleanupLibrary& library) {
  std::vector<std::string> buffers(2, std::string(kShortcutListBytes, '\0'));
  int32_t lengths[2] = {static_cast<int32_t>(kShortcutListBytes), static_cast<int32_t>(kShortcutListBytes)};
  try {
    if (library.GetInvalidStartMenuShortcuts(buffers[0].data(), &lengths[0], buffers[1].data(), &lengths[1]) == 0)
      return {std::string(1, '\0'), std::string(1, '\0')};
  } catch (const std::exception&) {
    return {std::string(1, '\0'), std::string(1, '\0')};
  }
  return buffers;
}

// Every installed program, as the clean-up window lists them here; empty lists when the call
// failed or the library is missing.
cleanup::ProgramLists programLists(cleanup::ICleanupLibrary& library) {
  std::optional<cleanup::ProgramLists> lists;
  try {
    lists = cleanup::ListInstalledPrograms(library);
  } catch (const std::exception&) {
  }
  if (!lists) return {std::string(1, '\0'), std::string(1, '\0'), std::string(1, '\0')};
  return *lists;
}

}  // namespace

std::string CleanupListAnswer(cleanup::ICleanupLibrary& library, int32_t code) {
  if (code == 1) {
    const cleanup::ProgramLists lists = programLists(library);
    // A list too long for one message goes cut, with its line, rather than not at all.
    return cleanup::FitProgramsListXml(cleanup::ProgramsListXml(lists.names, lists.uninstall, lists.keys));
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
