#pragma once

class QApplication;

namespace hvx::platform::qt {

// Tells assistive technology where the focus is once a window of ours has closed.
//
// A dialog, a tool window or a message box that closes hands the keyboard back to the window
// beneath, and a screen reader names that window; the control there that holds the focus again
// must be named after it, as a stock program's is. The toolkit tells that focus as the window is
// activated, but a screen reader can take that in before the window's activation and then name
// only the window. So once the window beneath has become the active one after a window closed, its
// focus is told again, after the activation has been told: the control that holds the focus, or
// where that control holds a focus of its own (a web page's focused element), that one. This goes
// on for every activation until the user presses a key or a mouse button, told once for each
// activation however many windows and controls it reaches: a reader speaks every focus told.
// Popups, tool tips and menus are not windows that close here: the popup's owner tells its own
// focus. Installed once, on the application, for the life of the process.
void tellFocusAfterWindowsClose(QApplication& app);

}  // namespace hvx::platform::qt
