#pragma once
// A door of this process's own to a bus: a listening socket that takes one connection, from this
// process only, and passes its bytes through to the bus and back. A bus joined through it can be
// let go at any moment, whatever the bus does: closing the door ends the connection on our side,
// so a join or a call that waits for a bus that never answers ends at once (the bus library has
// no bound of its own on the hand-shake, and the toolkit runs every bus's join on one shared
// thread, which a hung join would hold until the program's exit and beyond). Only bytes pass:
// a descriptor sent along with a message is not carried (the watch's calls and signals carry none).
#include <QString>

#include <sys/socket.h>
#include <sys/un.h>

#include <memory>
#include <thread>
#include <vector>

namespace hvx::platform::qt {

class BusRelay {
 public:
  // A door to the first bus in `busAddress` (a bus address list, ';' between entries) that is a
  // local socket (unix:path= or unix:abstract=); nullptr when there is none (nothing else is
  // joined, so a bus on the network or one that would be started for the asking is never asked).
  static std::unique_ptr<BusRelay> toBus(const QString& busAddress);
  ~BusRelay();
  BusRelay(const BusRelay&) = delete;
  BusRelay& operator=(const BusRelay&) = delete;

  // The address to join instead of the bus's.
  const QString& address() const { return address_; }

 private:
  struct Target {
    sockaddr_un address{};
    socklen_t length = 0;
  };
  BusRelay() = default;
  void run();
  int acceptOwn();
  int connectBus();
  void pass(int client, int bus);
  bool stopped(short events) const;

  std::vector<Target> targets_;
  QString address_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace hvx::platform::qt
