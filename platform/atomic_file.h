#pragma once
#include <string>
#include <string_view>

#include "platform/save_target.h"

namespace hvx::platform {

// Writes a whole file so that readers see either the old content or the new, never a part:
// where the file lands is judged first by judgeSaveTarget (links followed only as `atLink`
// and the shared-folder rule allow; only a regular file is ever replaced, anything else under
// the name or where a link leads is refused before anything is written). The content goes to
// a temporary file in the folder of the file written (so the rename stays on one file system),
// is flushed to the disk and then renamed over it. An existing file keeps its permissions and,
// where this process may give it, its owner. On failure every file is left as it was, the
// temporary file is removed, and `error` (when given) says why, naming the file the write was
// meant for.
bool writeFileAtomically(const std::string& path, std::string_view content, std::string* error = nullptr,
                         AtLink atLink = AtLink::kWriteItsTarget);

}  // namespace hvx::platform
