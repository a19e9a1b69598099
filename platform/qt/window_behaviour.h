#pragma once
class QApplication;

namespace hvx::platform::qt {

// What every window of a program of ours does alike, installed once for the whole process right
// after the application object: one focus mark drawn from a window's opening, the active window
// kept across popups, Tab into a group of radio buttons landing on the chosen one, and what a
// screen reader is told of the focus (after a window closes, a control inside a web page's
// document, a list's current line). Both programs call it, so no window of either keeps the
// toolkit's own behaviour where ours differs.
void installWindowBehaviour(QApplication& app);

}  // namespace hvx::platform::qt
