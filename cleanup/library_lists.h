#pragma once
// The clean-up library's lists as its callers fetch them. The clean-up window and the tested side
// fetch them alike.
#include <optional>
#include <string>

#include "cleanup/cleanup_library.h"

namespace hvx::cleanup {

// Item lists; item n of each describes the same program.
struct ProgramLists {
  std::string names, keys, uninstall;
};

// Every installed program: GetAddRemovePrograms with every length 1, which gives back the length
// each whole list needs; each length is then raised by 100 (room for a package installed between
// the two calls), whatever the call left in it, and when the first call delivered nothing it is
// made once more with buffers of those lengths. No buffer is smaller than kLibraryBufferBytes,
// whatever length it is handed with. A list that would need more than kCleanupListCapacity is
// cut by the library to whole items, and the names then end with kCleanupListCutLine. nullopt
// when no lists came; what the library's binding throws reaches the caller.
std::optional<ProgramLists> ListInstalledPrograms(ICleanupLibrary& library);

// Item lists; item n of each describes the same shortcut.
struct ShortcutLists {
  std::string paths, targets;
};

// The invalid shortcuts, fetched whole as the programs are: GetInvalidStartMenuShortcuts with
// every length 1, then once more with buffers of the lengths it reported plus 100; the paths end
// with kCleanupListCutLine past kCleanupListCapacity. nullopt when no lists came; what the
// library's binding throws reaches the caller.
std::optional<ShortcutLists> ListInvalidShortcuts(ICleanupLibrary& library);

}  // namespace hvx::cleanup
