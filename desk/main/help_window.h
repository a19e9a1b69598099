#pragma once
// The help window of Help > Contents, Index and Search: the help page in a web view, so a screen
// reader reads it as the document it is (headings, lists, the key table by rows and cells), not
// as one run of text. The page is only read: no script of the file runs, its links to its own
// places move within it, and any other address is handed to the desktop's browser.
#include <QString>
#include <QUrl>

class QWidget;
class QWebEngineView;

namespace hvx::desk {

// Shows `page` (a local help file, with or without a place after "#") in the one help window of
// the run, made over `owner` when none is open, brought forward and given the keyboard.
void ShowHelpWindow(QWidget* owner, const QUrl& page);

// The open help window's view; null while none is open.
QWebEngineView* helpWindowView();

}  // namespace hvx::desk
