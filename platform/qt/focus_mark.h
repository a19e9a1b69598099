#pragma once
// One focus mark for every window of the program.
//
// The toolkit's own style marks the focus faintly (a tinted 1-px edge, a dotted line round a
// caption) and only once a key has been pressed in the window, so a window that opens with the
// keyboard on a control shows no mark at all until the first key. The style installed here wraps
// the application's style and draws one mark for every kind of control instead: a dark ring,
// two pixels wide, just inside the edge of the control that holds the keyboard (of the current
// tab of a tab strip, and of the current line of a list or tree as well as round the list). It
// is drawn whenever the control has the focus, however the focus came (the window opening, Tab,
// a shortcut, a click), so the mark always shows where the keys will go. A caret is drawn two
// pixels wide for the same reason.
#include <QColor>

namespace hvx::platform::qt {

// The ring's colour: the dark blue of the fields' frame, over 9:1 against the light window,
// button and field colours the windows use.
inline const QColor kFocusMarkColour{0x15, 0x37, 0x5f};
constexpr int kFocusMarkWidth = 2;

// Puts the program's focus mark into the application's style, and makes the focus a window gives
// a control as it opens count as the keyboard's (a text field's text selected as by Tab). Call
// once the QApplication exists and before the first window is shown; the application owns the
// style and the filter it installs.
void useProgramFocusMark();

}  // namespace hvx::platform::qt
