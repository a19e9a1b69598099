/*
 * Sets up a controller in server mode on a free loopback port, and a windowed variant that wires
 * the main window's remote controls, with a single-shot 100 ms server-request timer, before it
 * starts listening. connectTestedComputer reads the fixture machine's hostname once. Each round it
 * starts HalvexRemoteClient against that port and waits up to 60 seconds for it to connect or be
 * sent away. It counts the round only when the client is connected under that name and printed
 * exactly one "-> 28 version" line; it then closes the link from the window. It kills the client
 * before the next round.
 */
#include "tests/desk_remote/tested_rounds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/tested_computer.h"

namespace hvx::desk::remote::testing {

ServerMode::ServerMode() {
  remote().SocketRunMode(kServerMode);
  remote().ListenAddress("127.0.0.1");
  remote().ServerPort(freePort());
}

// Stopping here ends any listening socket or link a test left open.
ServerMode::~ServerMode() { remote().StopRemote(); }

WindowedServerMode::WindowedServerMode() {
  serverRequest_.setSingleShot(true);
  serverRequest_.setInterval(100);
  MainWindowRemoteControls controls;
  controls.timerServerRequest = &serverRequest_;
  controls.computerName = [] { return std::string("controller"); };
  window_ = std::make_unique<MainWindowRemote>(server_.mode(), controls);
  started_ = remote().StartRemote();
}

RoundsResult WindowedServerMode::connectTestedComputer(int rounds, const std::function<void()>& beforeRound) {
  RoundsResult result;
  bindBuiltLibraries();
  const char* fixtures = std::getenv("HVX_TEST_FIXTURES");
  const std::string sysroot = std::string(fixtures ? fixtures : "") + "/hwdesc/intel-desktop/root";
  std::string peerName;
  // A missing or empty hostname file leaves peerName empty, so the call fails at once with zero
  // rounds through.
  std::ifstream(sysroot + "/proc/sys/kernel/hostname") >> peerName;
  if (peerName.empty()) {
    ADD_FAILURE() << "no fixture machine at " << sysroot;
    return result;
  }
  CRemote& remote = server_.remote();
  for (int round = 0; round < rounds; ++round) {
    beforeRound();
    TestedComputer tested(sysroot);
    if (!tested.start({"--connect", QString("127.0.0.1:%1").arg(port())})) {
      ADD_FAILURE() << "HalvexRemoteClient did not start";
      return result;
    }
    // It has got through, or it has been sent away (and ends).
    pumpUntil([&] {
      return (remote.ConnectionStatus() == kConnected && remote.PeerName() == peerName) ||
             tested.output().find("controller disconnected") != std::string::npos ||
             tested.output().find("closing the link") != std::string::npos;
    }, 60000);
    if (remote.ConnectionStatus() == kConnected && remote.PeerName() == peerName && tested.count("-> 28 version") == 1) {
      ++result.through;
      window_->mnuConnectionClose_Click();
      EXPECT_TRUE(tested.saw("<- 21 close connection")) << tested.output();
    } else {
      result.failures += "round " + std::to_string(round) + ":\n" + tested.output() + "\n";
    }
    tested.kill();
    // The next round starts only once this side no longer reports a connection; otherwise the call
    // gives up with a failure.
    if (!pumpUntil([&] { return remote.ConnectionStatus() != kConnected; })) {
      ADD_FAILURE() << "the link of round " << round << " did not end";
      return result;
    }
  }
  return result;
}

}  // namespace hvx::desk::remote::testing
