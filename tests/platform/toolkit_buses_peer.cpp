// A window program beside the toolkit bus tests: bounds the toolkit's buses as the programs do,
// shows a window, and once the event loop has turned prints whether the desktop's accessibility
// is on in it ("accessibility on" or "accessibility off"), then ends.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>

#include "platform/qt/toolkit_buses.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  hvx::platform::qt::boundToolkitBuses();
  QLabel window(QStringLiteral("A window"));
  window.show();
  // Posted after whatever the bridge posted for its first turn.
  QTimer::singleShot(0, &app, [] {
    QTimer::singleShot(0, qApp, [] {
      std::printf("accessibility %s\n", QAccessible::isActive() ? "on" : "off");
      std::fflush(stdout);
      QApplication::quit();
    });
  });
  return QApplication::exec();
}
