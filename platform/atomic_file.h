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
// is flushed to the disk and then renamed over it. The new file first gets all an existing file
// was beside its bytes (giveWhatItWas: owner, group, mode, ACL and extended attributes), set only
// where it differs; on a file system that cannot change a file's mode at all (ENOSYS,
// EOPNOTSUPP: some FUSE ones) it keeps the mode that file system gives. Where a new file cannot
// have all of it (another user's file this user may write, a group the saver is not in, an
// attribute or ACL refused), the content is written into the file itself, which keeps its node
// and so all of it (writeIntoFile): a reader may see it while it is written, and a failed write
// puts the old content back, or the message names where it is kept; such a file with more than
// one name is not written into (that would change it under the others too) and the save is
// refused. The program's own file
// (kReplaceIt) that this user may not write into is replaced as always, with as much of it as a
// new file can have. Where nothing stood under the name at the look,
// the file lands only while nothing is there (renameIfFree): a file another program made under
// the name meanwhile is kept, and the save fails with "another program made a file under that
// name meanwhile; it was kept and nothing was written". On a file system that can make no such
// move, the new file is made under its name only if nothing is there (O_EXCL) and written in
// place: nothing is replaced, though a reader may see it before it is whole. On failure every
// file is left as it was, the save's own files are removed, and `error` (when given) says why,
// naming the file the write was meant for.
bool writeFileAtomically(const std::string& path, std::string_view content, std::string* error = nullptr,
                         AtLink atLink = AtLink::kWriteItsTarget);

// The same for a save that looked at the name before it had its content (a page is rendered in
// between) and found nothing there: the file lands only if still nothing is there, whatever
// stands under the name by now (another program's file, or a link to one) is kept, and the save
// fails with "another program made a file under that name meanwhile; it was kept and nothing was
// written".
bool writeNewFileAtomically(const std::string& path, std::string_view content, std::string* error = nullptr,
                            AtLink atLink = AtLink::kWriteItsTarget);

}  // namespace hvx::platform
