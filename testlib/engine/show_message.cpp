/*
 * Shows the library's OK-only exclamation box through the given interface, first replacing an
 * empty or generic title.
 */
#include "testlib/engine/show_message.h"

namespace hvxtest {

bool ShowMessage(std::string& strTitle, std::string& strText, hvx::platform::IUi& ui) {
  if (strTitle.empty() || strTitle == "Error") strTitle = hvx::platform::kProductName;
  ui.messageBox(strTitle, strText, hvx::platform::MessageIcon::kExclamation, hvx::platform::MessageButtons::kOk);
  return true;
}

}  // namespace hvxtest
