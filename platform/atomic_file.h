#pragma once
#include <string>
#include <string_view>

namespace hvx::platform {

// Writes a whole file so that readers see either the old content or the new, never a part:
// the content goes to a temporary file in the same folder, is flushed to the disk and then
// renamed over `path`. An existing file keeps its permissions. On failure `path` is left as
// it was, the temporary file is removed, and `error` (when given) says why.
bool writeFileAtomically(const std::string& path, std::string_view content, std::string* error = nullptr);

}  // namespace hvx::platform
