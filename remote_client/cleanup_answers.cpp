#include "remote_client/cleanup_answers.h"

#include <exception>
#include <optional>
#include <vector>

#include "cleanup/cleanup_list_parser.h"
#include "cleanup/cleanup_lists.h"
#include "cleanup/library_lists.h"
#include "outside/remote/frame_codec.h"
#include "platform/item_list.h"

namespace hvx::remoteclient {
namespace {

// An answer always fits one message.
static_assert(cleanup::kMaxCleanupListXmlBytes <= remote::kMaxBodyLength - 16);

// The library's lists, as the clean-up window fetches them here; empty lists when the call
// failed or the library is missing.
template <typename Lists>
Lists listedOrEmpty(std::optional<Lists> (*list)(cleanup::ICleanupLibrary&), cleanup::ICleanupLibrary& library) {
  std::optional<Lists> lists;
  try {
    lists = list(library);
  } catch (const std::exception&) {
  }
  return lists ? *lists : Lists{};
}

}  // namespace

std::string CleanupListAnswer(cleanup::ICleanupLibrary& library, int32_t code) {
  if (code == 1) {
    const auto lists = listedOrEmpty(&cleanup::ListInstalledPrograms, library);
    // A list too long for one message goes cut, with its line, rather than not at all.
    return cleanup::FitProgramsListXml(cleanup::ProgramsListXml(lists.names, lists.uninstall, lists.keys));
  }
  const auto lists = listedOrEmpty(&cleanup::ListInvalidShortcuts, library);
  return cleanup::ShortcutsListXml(lists.paths, lists.targets);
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
  const auto paths = platform::splitItemList(listedOrEmpty(&cleanup::ListInvalidShortcuts, library).paths);
  if (paths.empty()) return 0;
  for (const std::string& path : paths)
    if (CleanupDeleteAnswer(library, 6, path) == 0) return 0;
  return 1;
}

}  // namespace hvx::remoteclient
