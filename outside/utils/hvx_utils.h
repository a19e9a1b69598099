#pragma once
// libHVXUtils.so: the clean-up tools' outside library. Lists are item lists (platform/
// item_list.h) written into the caller's buffers; each length is in-out: in, the size of the
// caller's buffer in bytes; out, the bytes written, or the bytes the whole list needs when
// not even one item fits (the call then returns 0). A list longer than its buffer is cut after
// the last whole item that fits, and the lists of one call are cut to the same item count,
// so item n of each list always describes the same entry. An entry's NUL bytes (and an empty
// entry) are delivered as U+FFFD, so no entry can end an item or a list early.
#include <cstdint>

#include "runtime/export.h"

// Installed programs from the package database (read only): display names, package keys and
// the package-manager command that would remove each. 0 when the lists were not delivered.
HVX_EXTERN_C int32_t GetAddRemovePrograms(char* names, int32_t* namesLength, char* keys, int32_t* keysLength,
                                          char* uninstall, int32_t* uninstallLength);

// Menu shortcuts (.desktop files under the XDG application folders) whose program cannot be
// found: full paths of the files and the program each one names. 0 when no list came.
HVX_EXTERN_C int32_t GetInvalidStartMenuShortcuts(char* paths, int32_t* pathsLength, char* targets,
                                                  int32_t* targetsLength);

// Removing an installed program is left to the package manager: always 0 (not removed).
HVX_EXTERN_C int32_t DeleteInvalidARP(const char* key, int32_t reserved);

// Deletes one invalid shortcut, only when it is the user's own regular file under
// $XDG_DATA_HOME/applications and its program still cannot be found. Non-zero when deleted.
HVX_EXTERN_C int32_t DeleteInvalidShortcut(const char* path);
