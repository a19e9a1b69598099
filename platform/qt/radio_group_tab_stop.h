#pragma once

class QApplication;

namespace hvx::platform::qt {

// Makes each group of radio buttons one Tab stop: its chosen button.
//
// The toolkit puts every radio button in the Tab chain, so Tab into a group lands on whichever
// button comes first (or, by Shift+Tab, last), chosen or not: a screen reader says "not selected"
// of a choice the user did not make, and a Space there changes it. Here, while a group has a
// chosen button that can take the keyboard, only that button is a Tab stop; the others still take
// a click, and the arrows still move the choice among them. A group with no chosen button keeps
// every button a Tab stop, as before. A group is the buttons of one exclusive button group, or the
// auto-exclusive buttons that share a parent. Installed once, on the application, for the life of
// the process; it looks at every radio button as the toolkit polishes it.
void makeRadioGroupsOneTabStop(QApplication& app);

}  // namespace hvx::platform::qt
