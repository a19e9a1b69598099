#include "platform/qt/toolkit_buses.h"

#include <QAccessible>
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTimer>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qplatformnativeinterface.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>

#include "platform/qt/bus_relay.h"
#include "platform/qt/desktop_screen_reader_watch.h"

namespace hvx::platform::qt {
namespace {

constexpr std::chrono::milliseconds kJoinBound{5000};   // a bus not joined by then is let go
constexpr int kCallBoundMs = 5000;                      // a service that takes longer is taken as silent

const QString kBusService = QStringLiteral("org.a11y.Bus");
const QString kBusPath = QStringLiteral("/org/a11y/bus");

// The doors stay open while the program runs: the toolkit's connections pass through them.
struct Doors {
  std::unique_ptr<BusRelay> session, accessibility;
};
Doors& doors() {
  static Doors open;
  return open;
}

// An address nobody listens at: a join there fails at once.
QString nowhere() {
  return QStringLiteral("unix:abstract=hvx-no-bus-%1-%2")
      .arg(::getpid())
      .arg(QRandomGenerator::system()->generate64(), 0, 16);
}

// An environment variable set while the toolkit reads it, as it was again afterwards (the
// programs this one starts get the desktop's addresses, never a door of ours).
class ForTheToolkit {
 public:
  ForTheToolkit(const char* name, const QString& value)
      : name_(name), was_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
    qputenv(name, value.toLocal8Bit());
  }
  ~ForTheToolkit() {
    if (was_) qputenv(name_, *was_);
    else qunsetenv(name_);
  }
  ForTheToolkit(const ForTheToolkit&) = delete;
  ForTheToolkit& operator=(const ForTheToolkit&) = delete;

 private:
  const char* name_;
  std::optional<QByteArray> was_;
};

// The toolkit's session connection, made now through a door (the bus library keeps the address it
// first joined for the rest of the run); why the session bus cannot be asked, "" when it can or
// when there is none.
QString joinSessionThroughDoor() {
  const QString session = desktopSessionBusAddress();
  QString through = nowhere(), trouble;
  if (!session.isEmpty()) {
    doors().session = BusRelay::toBus(session, kJoinBound);
    if (doors().session) through = doors().session->address();
    else trouble = QStringLiteral("the session bus %1 is not one this program joins").arg(session);
  }
  ForTheToolkit address("DBUS_SESSION_BUS_ADDRESS", through);
  if (!QDBusConnection::sessionBus().isConnected() && doors().session)
    trouble = QStringLiteral("the session bus %1 did not answer within %2 s").arg(session).arg(kJoinBound.count() / 1000);
  return trouble;
}

// The accessibility bus's address the X server holds for programs of other users, where one does.
QString addressOnTheDisplay() {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("xcb"))) return {};
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  auto* held = native ? static_cast<QByteArray*>(native->nativeResourceForIntegration(QByteArrayLiteral("AtspiBus")))
                      : nullptr;
  if (!held) return {};
  const QString address = QString::fromLatin1(*held);
  delete held;   // the toolkit hands over a copy
  return address;
}

QDBusPendingCall ask(const QString& interface, const QString& method, const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      interface == QLatin1String("org.freedesktop.DBus") ? interface : kBusService,
      interface == QLatin1String("org.freedesktop.DBus") ? QStringLiteral("/org/freedesktop/DBus") : kBusPath,
      interface, method);
  call.setArguments(arguments);
  call.setAutoStartService(false);
  return QDBusConnection::sessionBus().asyncCall(call, kCallBoundMs);
}

// The answer of a finished call, or nothing when it had none in time.
std::optional<QVariant> answer(QDBusPendingCall& call) {
  call.waitForFinished();   // bounded by the call's own bound
  const QDBusMessage reply = call.reply();
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  const QVariant value = reply.arguments().first();
  return value.canConvert<QDBusVariant>() ? qvariant_cast<QDBusVariant>(value).variant() : value;
}

// Whether the desktop's accessibility is on, and where its bus is, asked of its services on the
// session bus as the bridge asks them, each question with a bound; false (the bridge stays off)
// when it is off, when there are no such services, and when they do not answer (`trouble` says so).
bool desktopAccessibilityOn(QString& address, QString& trouble) {
  if (!QDBusConnection::sessionBus().isConnected()) return false;
  const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
  const QString status = QStringLiteral("org.a11y.Status");
  QDBusPendingCall owned = ask(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"), {kBusService});
  QDBusPendingCall enabled = ask(properties, QStringLiteral("Get"), {status, QStringLiteral("IsEnabled")});
  QDBusPendingCall reader = ask(properties, QStringLiteral("Get"), {status, QStringLiteral("ScreenReaderEnabled")});
  QDBusPendingCall where = ask(kBusService, QStringLiteral("GetAddress"), {});
  const std::optional<QVariant> hasOwner = answer(owned);
  if (!hasOwner) {
    trouble = QStringLiteral("the session bus did not answer within %1 s").arg(kCallBoundMs / 1000);
    return false;
  }
  if (!hasOwner->toBool()) return false;
  const std::optional<QVariant> on = answer(enabled), readerOn = answer(reader), at = answer(where);
  if (!on || !readerOn || !at) {
    trouble = QStringLiteral("the desktop's accessibility services did not answer within %1 s").arg(kCallBoundMs / 1000);
    return false;
  }
  address = at->toString();
  return qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") || on->toBool() || readerOn->toBool();
}

QObject* theBridge() { return dynamic_cast<QObject*>(QGuiApplicationPrivate::platformIntegration()->accessibility()); }

}  // namespace

void boundToolkitBuses() {
  const QString sessionTrouble = joinSessionThroughDoor();

  // The bridge is made here, named the accessibility bus through a door, so it never asks the
  // session bus or the display itself (each of those joins would wait without a bound). A bus
  // named to the program is the bridge's whatever the desktop says; otherwise the desktop's
  // services say whether accessibility is on and where its bus is (the display's word where they
  // name none).
  QString address = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
  QString trouble;
  bool on = !address.isEmpty();
  if (!on && !sessionTrouble.isEmpty()) trouble = sessionTrouble;
  else if (!on) on = desktopAccessibilityOn(address, trouble);
  if (on && address.isEmpty()) address = addressOnTheDisplay();
  QString through = nowhere();
  if (on && !address.isEmpty()) {
    doors().accessibility = BusRelay::toBus(address, kJoinBound);
    if (doors().accessibility) through = doors().accessibility->address();
    else trouble = QStringLiteral("the accessibility bus %1 is not one this program joins").arg(address);
  }
  {
    ForTheToolkit named("AT_SPI_BUS_ADDRESS", through);
    QAccessible::isActive();
  }
  const bool joined = doors().accessibility && doors().accessibility->joined();
  if (doors().accessibility && !joined)
    trouble = QStringLiteral("the accessibility bus %1 did not answer within %2 s").arg(address).arg(kJoinBound.count() / 1000);
  if (!trouble.isEmpty())
    qWarning("%s: the desktop's accessibility is off for this run (no screen reader reaches the windows)",
             qPrintable(trouble));
  // A bridge named its bus turns on at the next turn of the event loop, as the toolkit's later
  // versions do themselves (this one's own word is lost while the bridge is being made); one
  // without a bus stays off, so no window builds its accessible tree for nobody.
  QTimer::singleShot(0, qApp, [joined] {
    if (QObject* bridge = theBridge()) QMetaObject::invokeMethod(bridge, "enabledChanged", Q_ARG(bool, joined));
  });
}

}  // namespace hvx::platform::qt
