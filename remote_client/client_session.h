#pragma once
// The tested computer's side of remote mode: answers every request of the controller from this
// computer, runs the requested tests on HVXTest's engine with progress and results sent back,
// asks the controller for the run state while a run lasts and obeys pause, resume and abort.
// One controller at a time; every request and answer is printed as one line, lines a peer
// repeats collapsed (collapsed_lines.h). A run's reports belong to the link whose controller
// started it: they wait while that controller takes nothing (a newer status of a test in place
// of an older one) and end with its link; its pause, resume and abort are obeyed even then.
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
#include "remote_client/collapsed_lines.h"
#include "remote_client/sent_descriptions.h"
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
  // Connecting out: the status the program ends with once the link has ended, 0 when a
  // controller was served, 1 when none was (the connection could not be made, or ended first).
  int exitStatus() const { return served_ ? 0 : 1; }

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
  // Sends a report of the run on the link that started it; `kind` as SocketLink::SendReport.
  bool report(int32_t type, const std::vector<uint8_t>& body, const std::string& kind = {});
  void sendStatus(const std::string& name, const std::string& parameters, const std::string& log, int32_t percent,
                  const std::string& kind);
  // Tells the controller of a line the batch log missed, when there is something to tell.
  void tellMissedLines(const TestedBatchLog::Missed& missed);
  // The link this side made, listening or connecting; null before start().
  hvx::remote::SocketLink* link() const;
  void prepareLink(hvx::remote::SocketLink& link);
  // Answers with a description and prints how it went.
  void sendDescription(int32_t type, const std::vector<int32_t>& fields, const SentDescriptions::Answer& answer,
                       const std::string& what);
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
  CollapsedLines lines_;
  std::ostream out_{&lines_};
  QTimer releaseTimer_;   // prints the lines left out of a flood that has stopped
  std::unique_ptr<hvx::remote::CSocketServer> server_;
  std::unique_ptr<hvx::remote::CSocketClient> client_;
  std::unique_ptr<hvxtest::CHardwareConfig> hardware_;
  std::shared_ptr<hvxtest::CTestMain> engine_;
  QTimer pollTimer_;
  bool running_ = false;
  int32_t lastRunState_ = 0;
  bool connectRequested_ = false;   // the controller of this link has sent its connect request
  bool served_ = false;             // a controller has made its connect request
  uint64_t runLink_ = 0;            // the link whose controller asked for the run
  SentDescriptions descriptions_;
  TestedBatchLog batchLog_{out_};   // the log a batch request asks for
  std::optional<std::pair<std::string, int32_t>> shownStatus_;   // the last status printed this run
};

}  // namespace hvx::remoteclient
