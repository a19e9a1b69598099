/*
 * Picks the screen reader watch the program follows: a test's watch when one is installed, else a
 * lazily made desktop watch.
 */
#include "platform/qt/screen_reader_watch.h"

#include <QCoreApplication>
#include <QPointer>

#include "platform/qt/desktop_screen_reader_watch.h"

namespace hvx::platform::qt {
namespace {
// QPointer turns null when the watch is deleted, so a destroyed test watch gives way to the
// desktop's.
QPointer<ScreenReaderWatch> installed;
QPointer<ScreenReaderWatch> desktop;
}  // namespace

ScreenReaderWatch& screenReaderWatch() {
  if (installed) return *installed;
  // The desktop watch is parented to the application. If it was deleted with the application, a
  // later call makes a new one.
  if (!desktop) desktop = new DesktopScreenReaderWatch(desktopSessionBusAddress(), QCoreApplication::instance());
  return *desktop;
}

void setScreenReaderWatch(ScreenReaderWatch* watch) { installed = watch; }

}  // namespace hvx::platform::qt
