#pragma once
// The tested computer's side of remote mode: answers every request of the controller from this
// computer, runs the requested tests on HVXTest's engine with progress and results sent back,
// asks the controller for the run state while a run lasts and obeys pause, resume and abort.
// One controller at a time; every request and answer is printed as one line.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "outside/remote/halvex_remote.h"
#include "remote_client/tested_batch_log.h"
#include "testlib/engine/test_main.h"
#include "testlib/hwconfig/hardware_config.h"

namespace hvx::remoteclient {

class ClientSession final : public hvxtest::ITestMainEvents {
 public:
  struct Options {
    bool listen = true;            // false: connect to the controller
    std::string address = "127.0.0.1";   // bind address (listen) or controller (connect)
    int32_t port = 5001;
    int32_t version = 0x30503;     // the version this side reports
    int runStatePollMs = 250;      // run-state queries while a run lasts
    // Controllers served when listening; empty = whoever reaches the listening address.
    std::vector<QHostAddress> allowed;
    // A controller that has not sent its connect request, or stops in the middle of a frame,
    // for this long is dropped.
    int peerTimeoutMs = hvx::remote::kPeerTimeoutMs;
  };

  ClientSession(Options options, std::ostream& out);
  ~ClientSession() override;

  // Listens or connects; false with the reason printed when that fails.
  bool start();
  // The answer to one message (the socket object's event).
  void onMessage(int32_t type, const std::vector<uint8_t>& payload);
  bool running() const { return running_; }
  int32_t port() const;

  // ---- the engine's events, sent as type 11 ----
  void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log, int32_t Percent) override;
  void TestCompletion(std::string& Name, int32_t result) override;
  void LogComment(std::string& Name) override;
  void TestsOverallProgress(int32_t lngValue) override;

 private:
  // Sends a message and prints it as one line; transmit only sends, printSent only prints.
  bool send(int32_t type, const std::vector<uint8_t>& body, const std::string& what);
  bool transmit(int32_t type, const std::vector<uint8_t>& body);
  void printSent(int32_t type, const std::string& what, bool sent);
  void answerLong(int32_t type, int32_t value, const std::string& what);
  void answerComponent(const std::vector<uint8_t>& payload);
  void answerFile(const std::vector<uint8_t>& payload);
  void answerNetcards();
  void answerCleanup(const std::vector<uint8_t>& payload);
  void queueTests(int32_t type, const std::vector<uint8_t>& payload);
  void execute();
  void runQueued();
  void pollRunState();
  void applyRunState(int32_t state);
  void dropController();
  // Before the connect request only that request is answered; anything else ends the link.
  bool admitted(int32_t type, const std::vector<uint8_t>& payload);
  // Listening, a connection is judged by the header of its first message before its body is
  // read: only a connect request no longer than one can be may take the link.
  bool opensLink(int32_t type, uint32_t length);
  void closeLink(const std::string& why);
  hvxtest::CHardwareConfig& hardware();

  Options options_;
  std::ostream& out_;
  std::unique_ptr<hvx::remote::CSocketServer> server_;
  std::unique_ptr<hvx::remote::CSocketClient> client_;
  std::unique_ptr<hvxtest::CHardwareConfig> hardware_;
  std::shared_ptr<hvxtest::CTestMain> engine_;
  QTimer pollTimer_;
  bool running_ = false;
  int32_t lastRunState_ = 0;
  bool connectRequested_ = false;   // the controller of this link has sent its connect request
  TestedBatchLog batchLog_{out_};   // the log a batch request asks for
  std::optional<std::pair<std::string, int32_t>> shownStatus_;   // the last status printed this run
};

// The description of one component (code 0-18) or configuration file (code 19, index = file
// id) from HalvexDisc, as XML text; nullopt when the library cannot describe it.
std::optional<std::string> describe(int32_t component, int32_t index);

}  // namespace hvx::remoteclient
