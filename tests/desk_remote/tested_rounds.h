#pragma once
// HalvexDesk in server mode on loopback, and the real tested computer connecting to it again and
// again: the rounds the tests of crowded waiting slots share.
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desk/remote/cremote.h"
#include "desk/remote/main_window_remote.h"
#include "desk/remote/remote_mode.h"

namespace hvx::desk::remote::testing {

// A controller in server mode on a free loopback port, not yet started.
class ServerMode {
 public:
  ServerMode();
  ~ServerMode();
  RemoteMode& mode() { return mode_; }
  CRemote& remote() { return mode_.gobjRemote(); }
  uint16_t port() { return static_cast<uint16_t>(remote().ServerPort()); }

 private:
  RemoteMode mode_;
};

struct RoundsResult {
  int through = 0;
  std::string failures;   // what the tested computer printed in each round it did not get through
};

// Server mode started as the main window starts it, with its server-request timer.
class WindowedServerMode {
 public:
  WindowedServerMode();
  // Whether it listens.
  bool started() const { return started_; }
  CRemote& remote() { return server_.remote(); }
  uint16_t port() { return server_.port(); }
  // `rounds` times runs `beforeRound`, then HalvexRemoteClient --connect from 127.0.0.1 on a
  // fixture machine. A round it gets through (connected, its version sent) is closed again from
  // this side.
  RoundsResult connectTestedComputer(int rounds, const std::function<void()>& beforeRound);

 private:
  ServerMode server_;
  QTimer serverRequest_;
  std::unique_ptr<MainWindowRemote> window_;
  bool started_ = false;
};

}  // namespace hvx::desk::remote::testing
