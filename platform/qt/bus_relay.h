#pragma once
// A door of this process's own to a bus: a listening socket that takes one connection, from this
// process only, and passes its bytes through to the bus and back. A bus joined through it can be
// let go at any moment, whatever the bus does: closing the door ends the connection on our side,
// so a join or a call that waits for a bus that never answers ends at once (the bus library has
// no bound of its own on the hand-shake, and a join waits on whichever thread asked for it, the
// window's own included).
//
// The door bounds the join itself: a bus that has not answered the joining program's first
// message within `joinBound` of the door's making is let go. Only bytes pass: the door refuses,
// in the bus's place, the joining program's offer to pass descriptors along with messages, so the
// bus never sends one (a message that promised a descriptor the door could not carry would end
// the connection in the bus library).
#include <QString>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace hvx::platform::qt {

class BusRelay {
 public:
  // Called on the door's own thread when the bus ends the connection or is let go, not when the
  // joining program leaves or the door is closed: `joined` says whether the bus had answered the
  // join (a lost connection) or not (a bus that was not there, refused, or did not answer in time).
  using Ended = std::function<void(bool joined)>;

  // A door to the first bus in `busAddress` (a bus address list, ';' between entries) that it can
  // reach without asking anyone: a local socket (unix:path= or unix:abstract=) or a TCP port at a
  // numeric address (tcp:host=127.0.0.1,port=N); nullptr when there is none (nothing else is
  // joined: a name would be looked up, and a bus that would be started for the asking is never
  // asked).
  static std::unique_ptr<BusRelay> toBus(const QString& busAddress, std::chrono::milliseconds joinBound,
                                         Ended ended = {});
  ~BusRelay();
  BusRelay(const BusRelay&) = delete;
  BusRelay& operator=(const BusRelay&) = delete;

  // The address to join instead of the bus's.
  const QString& address() const { return address_; }
  // Whether the bus has answered the join through this door.
  bool joined() const { return joined_; }

 private:
  struct Target {
    sockaddr_storage address{};
    socklen_t length = 0;
  };
  BusRelay() = default;
  void run();
  int acceptOwn();
  int connectBus();
  // Passes bytes until one side leaves; true when it was the bus (or its time ran out).
  bool pass(int client, int bus);
  bool stopRequested() const;
  int msUntilDeadline() const;

  std::vector<Target> targets_;
  QString address_;
  std::chrono::steady_clock::time_point deadline_;
  Ended ended_;
  std::atomic<bool> joined_{false};
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace hvx::platform::qt
