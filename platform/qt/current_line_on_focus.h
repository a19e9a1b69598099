#pragma once
// A list that takes the keyboard tells a reader its current line too (the toolkit's list box, or
// its list of lines in columns: a tree without branches). The toolkit makes a line
// current as the focus comes into a list that has none (Tab, Shift+Tab, a tab switch), and tells
// that line before it tells the list itself: a reader then speaks the list and its count and
// never the line the keys now start from. A list of one line cannot move, so its only line was
// never heard. The current line is told again, as focused, once the list has taken the focus.
class QApplication;

namespace hvx::platform::qt {

// Installs the filter for every list of the application, which owns it.
void tellCurrentLineOnFocus(QApplication& app);

}  // namespace hvx::platform::qt
