#pragma once
// The desktop's screen reader, as the accessibility services on the session bus tell it. A reader
// runs while either holds:
//  - the desktop's screen-reader flag is on: the accessibility bus's org.a11y.Status property
//    ScreenReaderEnabled, which follows the desktop's setting (org.gnome.desktop.a11y.applications
//    screen-reader-enabled) that starts Orca at log-in and ends it when switched off;
//  - a program on the accessibility bus takes the keyboard through the registry (a keystroke
//    listener), as Orca does from its start to its end however it was started, by hand as well.
//    An on-screen keyboard or a program that only follows the focus registers event listeners,
//    never a keystroke listener, and so is no reader. A listener whose program has left the bus
//    (a reader killed or crashed, which drops nothing) is no reader either.
// Both are watched, so a reader that comes or goes while the program runs is told. Nothing here
// waits: the buses are joined on a thread of their own through a door of ours (bus_relay.h) and
// let go when they do not answer within a bound, a connection the bus ends is joined again, every
// call is asynchronous with a bound, nothing is started on the bus's behalf (no service
// activation), and without a session bus the answer is "no reader" at once. Each program listed
// as a keystroke listener is asked about once: a name that left the bus is remembered as gone. A service that does not answer leaves the answer it had. The answer is
// kept, not asked for: a key press costs no bus call.
#include <QDBusMessage>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThread>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

#include "platform/qt/screen_reader_watch.h"

namespace hvx::platform::qt {

class BusRelay;

// The session bus this process would use: DBUS_SESSION_BUS_ADDRESS, or else the user's bus socket
// in XDG_RUNTIME_DIR where one is; "" when there is none (never a bus started for the asking).
QString desktopSessionBusAddress();

class DesktopScreenReaderWatch : public ScreenReaderWatch {
  Q_OBJECT
 public:
  // Watches the desktop on the session bus at `sessionBus` ("": none, so no reader ever).
  explicit DesktopScreenReaderWatch(const QString& sessionBus, QObject* parent = nullptr);
  ~DesktopScreenReaderWatch() override;

 private slots:
  void statusChanged(const QDBusMessage& message);
  void accessibilityBusOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
  void registryChanged();
  void busNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

 private:
  // Joins the bus at `address` under `name` on a thread of its own, then calls `joined` here
  // (with the connection's name) once it is there, or `notJoined` when it could not be joined.
  void join(const QString& address, const QString& name, std::function<void()> joined,
            std::function<void()> notJoined = {});
  void joinSession();
  void sessionJoined();
  void connectionLost(const QString& name);
  void rejoinLater(std::function<void()> again);
  void askFlag();
  void askAccessibilityBus();
  void accessibilityBusJoined();
  void askKeyboardListeners();
  void askOwner(const QString& name);
  void keyboardTakenChanged();
  void leaveAccessibilityBus();
  void tell();

  QString sessionAddress_;
  QString sessionName_;
  QString accessibilityName_;      // the connection to the accessibility bus, "" while none
  QString accessibilityAddress_;
  int accessibilityJoins_ = 0;
  int rejoinMs_ = 0;       // the wait before the next join again after a lost connection; 0 while joined
  bool flag_ = false;
  bool keyboardTaken_ = false;
  QSet<QString> listed_;   // the programs holding keystroke listeners, as last listed, less those gone
  QSet<QString> owned_;    // those of them known to be on the bus
  QSet<QString> asking_;   // those being asked whether they are on the bus
  QSet<QString> gone_;     // listed programs known to have left the bus, while the registry lists them
  std::map<QString, std::unique_ptr<BusRelay>> relays_;   // by connection name
  QList<QPointer<QThread>> joins_;                         // joins still under way
  // Orca registers its listeners in a burst: the registry is asked once the burst is over.
  QTimer registrySettled_;
};

}  // namespace hvx::platform::qt
