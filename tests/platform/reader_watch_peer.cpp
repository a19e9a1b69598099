// A program the screen reader watch's tests run beside themselves, ended when its input closes:
//   watch <session bus>    watches for a reader the way HalvexDesk does, so a test sees whether
//                          anything the watch left waiting on the bus holds the program's exit;
//   reader <accessibility bus>   a stand-in reader: registers a keystroke listener with the
//                          registry, prints its bus name, and on its end drops the listener (a
//                          reader killed drops nothing).
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/qt/screen_reader_watch.h"
#include "tests/platform/listened_key.h"

namespace {

// The registry's call, as a reader makes it: listener, keys, modifier mask, event types (key
// presses and releases; the reader asks for every key), mode (synchronous, may consume, not global).
QDBusMessage keyboardCall(const char* method) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller"),
      QStringLiteral("org.a11y.atspi.DeviceEventController"), QLatin1String(method));
  QDBusArgument mode;
  mode.beginStructure();
  mode << true << true << false;
  mode.endStructure();
  call << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/a11y/atspi/listeners/0")))
       << QVariant::fromValue(QList<ListenedKey>{}) << 0u << 3u;
  if (std::strcmp(method, "RegisterKeystrokeListener") == 0) call << QVariant::fromValue(mode);
  return call;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) return 2;
  const bool reader = std::strcmp(argv[1], "reader") == 0;
  QDBusConnection bus(QString{});
  qDBusRegisterMetaType<ListenedKey>();
  qDBusRegisterMetaType<QList<ListenedKey>>();
  if (reader) {
    bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[2]), QStringLiteral("reader"));
    if (bus.call(keyboardCall("RegisterKeystrokeListener")).type() != QDBusMessage::ReplyMessage) return 3;
    std::printf("%s\n", qPrintable(bus.baseService()));
    std::fflush(stdout);
  } else {
    qputenv("DBUS_SESSION_BUS_ADDRESS", argv[2]);
    hvx::platform::qt::screenReaderWatch();
  }
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char byte;
    if (::read(STDIN_FILENO, &byte, 1) > 0) return;
    if (reader) bus.call(keyboardCall("DeregisterKeystrokeListener"));
    app.quit();
  });
  return app.exec();
}
