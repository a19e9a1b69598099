#pragma once
// The help window of Help > Contents, Index and Search: the help page in a web view, so a screen
// reader reads it as the document it is (headings, lists, the key table by rows and cells), not
// as one run of text. The page is only read: no script of the file runs, its links to its own
// places move within it, and any other address is handed to the desktop's browser. The keyboard
// is put on the heading of the place shown; while a screen reader runs, the page takes the
// reader's keys as the program's pages do (H, Shift+H, Down, Up); Escape closes the window.
#include <QString>
#include <QUrl>

class QWidget;
class QWebEngineView;

namespace hvx::desk {

// Shows `page` (a local help file, with or without a place after "#") in the one help window of
// the run, made over `owner` when none is open, brought forward and given the keyboard, on the
// heading of the place shown (the page's first heading without a place).
void ShowHelpWindow(QWidget* owner, const QUrl& page);

// The open help window's view; null while none is open.
QWebEngineView* helpWindowView();

}  // namespace hvx::desk
