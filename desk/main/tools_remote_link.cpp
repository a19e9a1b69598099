/*
 * Sends the clean-up tools' requests to remote mode by code: 1 and 5 fetch a list as XML, and 2, 6
 * and 7 delete.
 */
#include "desk/main/tools_remote_link.h"

namespace hvx::desk {

bool ToolsRemoteLink::CleanupRequest(uint8_t code, const std::string& argument, std::string& xml, int32_t& deleted) {
  if (code == 1 || code == 5) {
    const std::optional<std::string> list = mode_.RequestCleanupList(code);
    if (list) xml = *list;
    return list.has_value();
  }
  // Any other code leaves result empty, so false is returned and neither xml nor deleted changes.
  std::optional<int32_t> result;
  if (code == 2 || code == 6) result = mode_.RequestCleanupDelete(code, argument);
  else if (code == 7) result = mode_.RequestCleanupDeleteAll();
  if (result) deleted = *result;
  return result.has_value();
}

}  // namespace hvx::desk
