#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QObject>

#include "platform/qt/active_window_keeper.h"
#include "platform/qt/focus_after_close.h"
#include "platform/qt/focus_mark.h"
#include "platform/qt/radio_group_tab_stop.h"
#include "tests/platform/object_without_type_info.h"

namespace {

// Every application-wide filter the program installs, once for the process, as the program does.
void programFiltersOnce() {
  static const bool installed = [] {
    hvx::platform::qt::useProgramFocusMark();
    hvx::platform::qt::keepActiveWindowAcrossPopups(*qApp);
    hvx::platform::qt::tellFocusAfterWindowsClose(*qApp);
    hvx::platform::qt::makeRadioGroupsOneTabStop(*qApp);
    return true;
  }();
  (void)installed;
}

// The web engine's own items (of a library built without C++ type information) get events that
// pass every application-wide filter: each kind a filter looks at reaches such an object, sent or
// posted, and the checked build does not stop on it.
TEST(ApplicationFilters, PassTheEventsOfAnObjectWithoutTypeInformation) {
  programFiltersOnce();
  QObject owner;
  int seen = 0;
  QObject* foreign = hvx::platform::qt::testing::newObjectWithoutTypeInfo(&owner, &seen);
  const QEvent::Type types[] = {QEvent::Show,           QEvent::Hide,             QEvent::FocusIn,
                                QEvent::FocusOut,       QEvent::WindowActivate,   QEvent::WindowDeactivate,
                                QEvent::Polish,         QEvent::EnabledChange,    QEvent::KeyPress,
                                QEvent::User};
  int sent = 0;
  for (const QEvent::Type type : types) {
    SCOPED_TRACE(type);
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
      QFocusEvent focus(type, Qt::ActiveWindowFocusReason);
      QCoreApplication::sendEvent(foreign, &focus);
    } else {
      QEvent plain(type);
      QCoreApplication::sendEvent(foreign, &plain);
    }
    EXPECT_EQ(seen, ++sent);
  }
  // The way the program met one: an event posted to it (there a queued call), delivered by the loop.
  QCoreApplication::postEvent(foreign, new QEvent(QEvent::User));
  QCoreApplication::sendPostedEvents(foreign);
  EXPECT_EQ(seen, ++sent);
}

}  // namespace
