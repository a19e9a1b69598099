#pragma once
// The one save dialog for a kind of file the program writes (a batch file, a page, a log): a
// name the user types without an extension gets the chosen kind's, so the program's own open
// dialog, which lists that kind, finds what was saved. The name with the extension added is the
// name judged (the replace question asks about that file) and the name returned; whatever
// judges a save target afterwards sees it like any other name.
#include <QString>

#include <vector>

class QWidget;

namespace hvx::platform::qt {

struct SaveFileKind {
  QString filter;      // "Halvex Batch File (*.bt)"
  QString extension;   // "bt": added to a name that has none
};

struct SaveFileChoice {
  QString path;    // empty when the user cancelled
  int kind = 0;    // the index of the kind chosen in the dialog
};

// A name without an extension (no "." in its last part) with `extension` added; any other name as
// it is, so a user who typed an extension of their own keeps it.
QString withExtension(const QString& path, const QString& extension);

// Shows the save dialog for `kinds` (the first one chosen at the start). With `confirmOverwrite`
// the user is asked before an existing file is replaced, under the name that will really be
// written. Without it, a name the user typed whole is taken as it is, but an existing file under
// a name completed with the extension is still asked about: the user never named that file. A
// name that leads to a folder is refused as a folder, never asked about as a file. The question
// opens on No; a No or a refusal shows the dialog again for another name.
SaveFileChoice chooseSaveFile(QWidget* owner, const QString& caption, const QString& start,
                              const std::vector<SaveFileKind>& kinds, bool confirmOverwrite = true);

}  // namespace hvx::platform::qt
