#pragma once
// The installed programs' lists, whole: the clean-up library is first asked what its lists
// need and then handed buffers of that size. The clean-up window and the tested side list them
// alike.
#include <optional>
#include <string>

#include "cleanup/cleanup_library.h"

namespace hvx::cleanup {

// Item lists; item n of each describes the same program.
struct ProgramLists {
  std::string names, keys, uninstall;
};

// GetAddRemovePrograms with every length 1, which gives back the length each whole list needs;
// each length is then raised by 100 (room for a package installed between the two calls),
// whatever the call left in it, and when the first call delivered nothing it is made once
// more with buffers of those lengths. A list that would need more than kCleanupListCapacity is
// cut by the library to whole items, and the names then end with kCleanupListCutLine. nullopt
// when no lists came; what the library's binding throws reaches the caller.
std::optional<ProgramLists> ListInstalledPrograms(ICleanupLibrary& library);

}  // namespace hvx::cleanup
