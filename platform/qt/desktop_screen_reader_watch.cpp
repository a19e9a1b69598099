#include "platform/qt/desktop_screen_reader_watch.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>

#include <algorithm>

#include "platform/qt/bus_relay.h"

#include <sys/stat.h>

namespace hvx::platform::qt {
namespace {

// What the watch saw, for a user who asks why the pages take (or do not take) a reader's keys:
// QT_LOGGING_RULES="hvx.reader.info=true".
Q_LOGGING_CATEGORY(readerLog, "hvx.reader", QtWarningMsg)

const QString kBusService = QStringLiteral("org.a11y.Bus");
const QString kBusPath = QStringLiteral("/org/a11y/bus");
const QString kStatus = QStringLiteral("org.a11y.Status");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRegistryPath = QStringLiteral("/org/a11y/atspi/registry");
const QString kKeyboardPath = QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller");
const QString kKeyboard = QStringLiteral("org.a11y.atspi.DeviceEventController");
// The registry's word on keystroke listeners comes on the listeners' interface, from the device
// event controller's path.
const QString kKeyboardListeners = QStringLiteral("org.a11y.atspi.DeviceEventListener");
const QString kBus = QStringLiteral("org.freedesktop.DBus");
const QString kBusObject = QStringLiteral("/org/freedesktop/DBus");

constexpr int kCallBoundMs = 5000;   // a service that takes longer is taken as silent
constexpr std::chrono::milliseconds kJoinBound{5000};   // a bus not joined by then is let go
constexpr int kLeaveBoundMs = 3000;  // what the watch's end waits at most for a join let go
constexpr int kSettleMs = 300;
// A bus whose connection was lost is joined again after a moment, then less and less often while
// it does not answer.
constexpr int kRejoinFirstMs = 500;
constexpr int kRejoinLastMs = 30000;

// A call that never starts a service to answer it: the watch only looks.
QDBusMessage lookingCall(const QString& service, const QString& path, const QString& interface,
                         const QString& method, const QVariantList& arguments = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(arguments);
  call.setAutoStartService(false);
  return call;
}

// Calls asynchronously and hands a reply to `answered`, or says to `failed` that none came (an
// error, or nothing within the bound), on `context`'s thread.
void callThen(const QString& connection, const QDBusMessage& call, QObject* context,
              std::function<void(const QDBusMessage&)> answered, std::function<void()> failed = {}) {
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(connection).asyncCall(call, kCallBoundMs), context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                   [watcher, answered = std::move(answered), failed = std::move(failed)] {
                     watcher->deleteLater();
                     if (!watcher->isError()) answered(watcher->reply());
                     else if (failed) failed();
                   });
}

// The bus names of the programs holding keystroke listeners in a GetKeystrokeListeners answer,
// a(souua(iisi)u(bbb)).
QSet<QString> keystrokeListeners(const QDBusArgument& list) {
  QSet<QString> owners;
  list.beginArray();
  while (!list.atEnd()) {
    QString bus;
    QDBusObjectPath path;
    uint kinds = 0, types = 0, mask = 0;
    list.beginStructure();
    list >> bus >> path >> kinds >> types;
    list.beginArray();
    while (!list.atEnd()) {
      int code = 0, sym = 0, state = 0;
      QString text;
      list.beginStructure();
      list >> code >> sym >> text >> state;
      list.endStructure();
    }
    list.endArray();
    bool synchronous = false, preemptive = false, global = false;
    list >> mask;
    list.beginStructure();
    list >> synchronous >> preemptive >> global;
    list.endStructure();
    list.endStructure();
    owners.insert(bus);
  }
  list.endArray();
  return owners;
}

QString uniqueName(const char* what, const void* self) {
  return QStringLiteral("hvx-reader-%1-%2").arg(QLatin1String(what)).arg(reinterpret_cast<quintptr>(self), 0, 16);
}

}  // namespace

QString desktopSessionBusAddress() {
  const QString given = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (!given.isEmpty()) return given;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtime.isEmpty()) return {};
  const QString socket = runtime + QStringLiteral("/bus");
  // Only a socket is a bus; anything else there is not asked.
  struct stat node {};
  return ::lstat(QFile::encodeName(socket).constData(), &node) == 0 && S_ISSOCK(node.st_mode)
             ? QStringLiteral("unix:path=") + socket
             : QString();
}

DesktopScreenReaderWatch::DesktopScreenReaderWatch(const QString& sessionBus, QObject* parent)
    : ScreenReaderWatch(parent) {
  registrySettled_.setSingleShot(true);
  registrySettled_.setInterval(kSettleMs);
  connect(&registrySettled_, &QTimer::timeout, this, &DesktopScreenReaderWatch::askKeyboardListeners);
  if (sessionBus.isEmpty()) {
    qCInfo(readerLog) << "no session bus: no screen reader";
    return;
  }
  sessionAddress_ = sessionBus;
  joinSession();
}

DesktopScreenReaderWatch::~DesktopScreenReaderWatch() {
  leaveAccessibilityBus();
  if (!sessionName_.isEmpty()) QDBusConnection::disconnectFromBus(sessionName_);
  // Closing the doors ends every join still waiting for its bus, so each ends at once; the wait is
  // bounded all the same.
  relays_.clear();
  for (const QPointer<QThread>& joining : std::as_const(joins_)) {
    if (!joining || !joining->wait(QDeadlineTimer(kLeaveBoundMs))) continue;
    QDBusConnection::disconnectFromBus(joining->objectName());
    delete joining;
  }
}

void DesktopScreenReaderWatch::join(const QString& address, const QString& name, std::function<void()> joined,
                                    std::function<void()> notJoined) {
  // Joining a bus is a blocking hand-shake with it, run on the toolkit's one bus thread. The
  // bus is joined through a door of ours, so a bus that hangs is let go after a bound (and at the
  // watch's end) and holds neither that thread nor the program's exit. A connection the bus ends
  // later is told here, on the watch's own thread.
  std::unique_ptr<BusRelay> relay =
      BusRelay::toBus(address, kJoinBound, [watch = this, name](bool wasJoined) {
        if (wasJoined) QMetaObject::invokeMethod(watch, [watch, name] { watch->connectionLost(name); }, Qt::QueuedConnection);
      });
  if (!relay) {
    qCInfo(readerLog) << "not a bus this program asks, not asked:" << address;
    return;
  }
  const QString through = relay->address();
  relays_[name] = std::move(relay);
  QThread* joining = QThread::create([through, name] { QDBusConnection::connectToBus(through, name); });
  joining->setObjectName(name);
  joins_.append(joining);
  // A watch gone before the bus answered leaves no connection behind.
  connect(joining, &QThread::finished, joining,
          [joining, watch = QPointer<DesktopScreenReaderWatch>(this), name, joined = std::move(joined),
           notJoined = std::move(notJoined)] {
            joining->deleteLater();
            if (watch) watch->joins_.removeAll(joining);
            if (watch && watch->relays_.count(name) && QDBusConnection(name).isConnected()) return joined();
            QDBusConnection::disconnectFromBus(name);
            if (!watch) return;
            qCInfo(readerLog) << "the bus did not answer; let go:" << name;
            watch->relays_.erase(name);
            if (notJoined) notJoined();
          });
  joining->start();
}

void DesktopScreenReaderWatch::joinSession() {
  const QString name = uniqueName("session", this);
  join(sessionAddress_, name, [this] { sessionJoined(); }, [this] {
    if (rejoinMs_ > 0) rejoinLater([this] { joinSession(); });
  });
}

// The bus ended a connection it had taken (it was restarted, or it dropped us): the watch says
// what it knows no more and joins again.
void DesktopScreenReaderWatch::connectionLost(const QString& name) {
  if (name == sessionName_) {
    qCInfo(readerLog) << "the session bus's connection was lost; joining again";
    leaveAccessibilityBus();
    QDBusConnection::disconnectFromBus(sessionName_);
    relays_.erase(sessionName_);
    sessionName_.clear();
    flag_ = keyboardTaken_ = false;
    tell();
    rejoinMs_ = 0;
    rejoinLater([this] { joinSession(); });
  } else if (name == accessibilityName_) {
    qCInfo(readerLog) << "the accessibility bus's connection was lost; joining again";
    leaveAccessibilityBus();
    keyboardTaken_ = false;
    tell();
    rejoinMs_ = 0;
    rejoinLater([this] { askAccessibilityBus(); });
  }
}

void DesktopScreenReaderWatch::rejoinLater(std::function<void()> again) {
  rejoinMs_ = rejoinMs_ == 0 ? kRejoinFirstMs : std::min(rejoinMs_ * 2, kRejoinLastMs);
  QTimer::singleShot(rejoinMs_, this, std::move(again));
}

void DesktopScreenReaderWatch::sessionJoined() {
  sessionName_ = uniqueName("session", this);
  rejoinMs_ = 0;
  QDBusConnection session(sessionName_);
  // Any sender: naming the service would make Qt look up its owner with a blocking call.
  session.connect(QString(), kBusPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(statusChanged(QDBusMessage)));
  // The accessibility bus may come (started for a reader) or go while the program runs.
  session.connect(QString(), QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                  QStringLiteral("NameOwnerChanged"), {kBusService}, QString(), this,
                  SLOT(accessibilityBusOwnerChanged(QString, QString, QString)));
  askFlag();
  askAccessibilityBus();
}

void DesktopScreenReaderWatch::tell() {
  const bool runs = flag_ || keyboardTaken_;
  qCInfo(readerLog).nospace() << "screen reader " << (runs ? "on" : "off") << " (desktop's screen-reader flag "
                              << flag_ << ", a program takes the keyboard " << keyboardTaken_ << ")";
  setReaderRuns(runs);
}

void DesktopScreenReaderWatch::askFlag() {
  callThen(sessionName_,
           lookingCall(kBusService, kBusPath, kProperties, QStringLiteral("Get"),
                       {kStatus, QStringLiteral("ScreenReaderEnabled")}),
           this, [this](const QDBusMessage& reply) {
             if (reply.arguments().isEmpty()) return;
             flag_ = qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
             tell();
           });
}

void DesktopScreenReaderWatch::statusChanged(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  if (args.size() < 2 || args.at(0).toString() != kStatus) return;
  const QVariantMap changed = qdbus_cast<QVariantMap>(args.at(1));
  const auto flag = changed.find(QStringLiteral("ScreenReaderEnabled"));
  if (flag == changed.end()) return;
  flag_ = flag->toBool();
  tell();
}

void DesktopScreenReaderWatch::accessibilityBusOwnerChanged(const QString& name, const QString&,
                                                           const QString& newOwner) {
  if (name != kBusService) return;
  leaveAccessibilityBus();
  flag_ = false;
  keyboardTaken_ = false;
  tell();
  if (!newOwner.isEmpty()) {
    askFlag();
    askAccessibilityBus();
  }
}

void DesktopScreenReaderWatch::askAccessibilityBus() {
  // The address a program was given for the accessibility bus is the one its bridge uses too.
  const QString given = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
  auto joinAt = [this](const QString& address) {
    if (address.isEmpty() || address == accessibilityAddress_) return;
    leaveAccessibilityBus();
    accessibilityAddress_ = address;
    // A name of its own for each join, so a join overtaken by a later one never meets its connection.
    const QString name = uniqueName("accessibility", this) + QLatin1Char('-') + QString::number(++accessibilityJoins_);
    join(
        address, name,
        [this, name, address] {
          if (address != accessibilityAddress_) {
            QDBusConnection::disconnectFromBus(name);
            relays_.erase(name);
            return;
          }
          accessibilityName_ = name;
          rejoinMs_ = 0;
          accessibilityBusJoined();
        },
        [this, address] {
          if (address != accessibilityAddress_ || rejoinMs_ == 0) return;
          accessibilityAddress_.clear();
          rejoinLater([this] { askAccessibilityBus(); });
        });
  };
  if (!given.isEmpty()) return joinAt(given);
  callThen(sessionName_, lookingCall(kBusService, kBusPath, kBusService, QStringLiteral("GetAddress")), this,
           [joinAt](const QDBusMessage& reply) {
             if (!reply.arguments().isEmpty()) joinAt(reply.arguments().first().toString());
           });
}

void DesktopScreenReaderWatch::accessibilityBusJoined() {
  QDBusConnection bus(accessibilityName_);
  // The registry says when a program registers or drops event listeners (a reader's start and
  // end, and any program that leaves the bus) and keystroke listeners (a reader that only takes
  // the keyboard).
  for (const char* signal : {"EventListenerRegistered", "EventListenerDeregistered"})
    bus.connect(QString(), kRegistryPath, kRegistry, QLatin1String(signal), this, SLOT(registryChanged()));
  for (const char* signal : {"KeystrokeListenerRegistered", "KeystrokeListenerDeregistered"})
    bus.connect(QString(), kKeyboardPath, kKeyboardListeners, QLatin1String(signal), this, SLOT(registryChanged()));
  // A reader killed or crashed keeps its keystroke listeners in the registry's list, though it
  // has left the bus: every name that leaves is heard (one rule: those whose new owner is none).
  bus.connect(QString(), kBusObject, kBus, QStringLiteral("NameOwnerChanged"), {QString(), QString(), QLatin1String("")},
              QString(), this, SLOT(busNameOwnerChanged(QString, QString, QString)));
  askKeyboardListeners();
}

void DesktopScreenReaderWatch::registryChanged() { registrySettled_.start(); }

void DesktopScreenReaderWatch::askKeyboardListeners() {
  if (accessibilityName_.isEmpty()) return;
  const QString asked = accessibilityName_;
  callThen(asked, lookingCall(kRegistry, kKeyboardPath, kKeyboard, QStringLiteral("GetKeystrokeListeners")), this,
           [this, asked](const QDBusMessage& reply) {
             if (asked != accessibilityName_ || reply.arguments().isEmpty()) return;
             // A name that has left the bus never comes back (the bus gives every connection a
             // new one): a listener of a program known gone is no reader, and is not asked about
             // again however often the registry lists it.
             const QSet<QString> listing = keystrokeListeners(qvariant_cast<QDBusArgument>(reply.arguments().first()));
             gone_.intersect(listing);
             listed_ = listing - gone_;
             owned_.intersect(listed_);
             for (const QString& name : std::as_const(listed_))
               if (!owned_.contains(name) && !asking_.contains(name)) askOwner(name);
             keyboardTakenChanged();
           });
}

// Whether a listener's program is still on the bus: asked once, when it is first listed; its
// leaving is heard (busNameOwnerChanged).
void DesktopScreenReaderWatch::askOwner(const QString& name) {
  const QString asked = accessibilityName_;
  asking_.insert(name);
  callThen(asked, lookingCall(kBus, kBusObject, kBus, QStringLiteral("NameHasOwner"), {name}), this,
           [this, asked, name](const QDBusMessage& reply) {
             if (asked != accessibilityName_) return;
             asking_.remove(name);
             if (!listed_.contains(name) || reply.arguments().isEmpty()) return;
             if (reply.arguments().first().toBool()) {
               owned_.insert(name);
             } else {
               listed_.remove(name);
               gone_.insert(name);
             }
             keyboardTakenChanged();
           },
           [this, asked, name] {   // asked again at the registry's next listing
             if (asked == accessibilityName_) asking_.remove(name);
           });
}

void DesktopScreenReaderWatch::busNameOwnerChanged(const QString& name, const QString&, const QString& newOwner) {
  if (!newOwner.isEmpty() || !listed_.remove(name)) return;
  owned_.remove(name);
  gone_.insert(name);
  keyboardTakenChanged();
}

void DesktopScreenReaderWatch::keyboardTakenChanged() {
  keyboardTaken_ = !owned_.isEmpty();
  tell();
}

void DesktopScreenReaderWatch::leaveAccessibilityBus() {
  registrySettled_.stop();
  accessibilityAddress_.clear();
  listed_.clear();
  owned_.clear();
  gone_.clear();
  asking_.clear();
  if (accessibilityName_.isEmpty()) return;
  QDBusConnection::disconnectFromBus(accessibilityName_);
  relays_.erase(accessibilityName_);
  accessibilityName_.clear();
}

}  // namespace hvx::platform::qt
