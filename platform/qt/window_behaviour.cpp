/*
 * Installs the behaviours shared by every window, calling each installer once in a fixed order;
 * the application object must already exist, since most installers take it.
 */
#include "platform/qt/window_behaviour.h"

#include <QApplication>

#include "platform/qt/active_window_keeper.h"
#include "platform/qt/control_after_document.h"
#include "platform/qt/current_line_on_focus.h"
#include "platform/qt/focus_after_close.h"
#include "platform/qt/focus_mark.h"
#include "platform/qt/radio_group_tab_stop.h"

namespace hvx::platform::qt {

void installWindowBehaviour(QApplication& app) {
  useProgramFocusMark();
  keepActiveWindowAcrossPopups(app);
  tellFocusAfterWindowsClose(app);
  // Like useProgramFocusMark, this installer takes no application object.
  tellControlsAfterTheirDocument();
  tellCurrentLineOnFocus(app);
  makeRadioGroupsOneTabStop(app);
}

}  // namespace hvx::platform::qt
