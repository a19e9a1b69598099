#pragma once

class QApplication;

namespace hvx::platform::qt {

// Keeps a window that holds the keyboard the active one across popups.
//
// While a popup is open (a file name's completion list, a menu, a combo box's list) the toolkit
// takes no window activation for its widgets: a dialog accepted with its completion list still
// open leaves the window manager's keyboard focus on the window beneath, and the display's focus
// window too, but no active widget window. Keys then reach no control and a screen reader hears
// no focus. Once the last popup has closed, the window that holds the focus becomes the active
// one again. Installed once, on the application, for the life of the process.
void keepActiveWindowAcrossPopups(QApplication& app);

}  // namespace hvx::platform::qt
