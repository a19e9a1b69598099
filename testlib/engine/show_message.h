#pragma once
#include <string>

#include "platform/ui.h"
#include "runtime/export.h"

namespace hvxtest {

// The library's warning box: a title that is empty or exactly "Error" becomes the product
// name "Halvex", in the caller's variable too; the box has an exclamation icon and one OK
// button. Returns True once the user has closed it.
HVX_EXPORT bool ShowMessage(std::string& strTitle, std::string& strText,
                            hvx::platform::IUi& ui = hvx::platform::ui());

}  // namespace hvxtest
