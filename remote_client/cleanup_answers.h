#pragma once
// What the tested computer answers to the controller's clean-up requests, from its own clean-up
// library, under the rules of the local clean-up tools: the library says what is listed and
// what may be deleted (only the user's own invalid shortcuts; installed programs are never
// removed from here).
#include <cstdint>
#include <string>

#include "cleanup/cleanup_library.h"

namespace hvx::remoteclient {

// The list XML of request 1 (installed programs) or 5 (invalid shortcuts); an empty list when
// the library is missing or delivered nothing.
std::string CleanupListAnswer(cleanup::ICleanupLibrary& library, int32_t code);
// Request 2 (remove the program with this key) or 6 (delete the shortcut at this path): the
// library's result, 0 when not deleted.
int32_t CleanupDeleteAnswer(cleanup::ICleanupLibrary& library, int32_t code, const std::string& what);
// Request 7: every listed invalid shortcut deleted in turn; 1 when all were, 0 at the first
// one that was not (those deleted before it stay deleted).
int32_t CleanupDeleteAllAnswer(cleanup::ICleanupLibrary& library);

}  // namespace hvx::remoteclient
