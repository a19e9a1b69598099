#pragma once
// Remote mode as the rest of the program reaches it: the process-wide wait slot and connection
// controller (gobjEvent, gobjRemote), and the links through which the hardware-query facade,
// the pages, the test starters and the test window act on the tested computer while the link
// is up.
//
// Entry points for the windows that will use the link later (each sends one request, waits for
// its answer with the window alive, and gives nullopt/false when the link is down, the send is
// refused or no answer came in time; call them only while ConnectionStatus is 3, except the
// clean-up calls, which the clean-up tools make whenever it is not 0):
//   - snapshot report:   RequestComponentXml(componentId)  → the component's description (6 → 7)
//                        RequestFileXml(fileId)            → a configuration file's (29 → 30)
//   - batch window:      SendBatchRequest(request)         → the batch request sent and accepted
//                        (8 → 9); then the test window runs it through RemoteTestLink like any
//                        remote run (12 → 13/0, reports, 13/1)
//   - clean-up tools:    RequestCleanupList(1 or 5)        → the programs or shortcuts list XML
//                        RequestCleanupDelete(2 or 6, text) and RequestCleanupDeleteAll()
//                        → the tested computer's delete result (31 → 32, 5 s)
// XML from the peer is untrusted: parse it with hvx_xml's guarded parser and show it only
// through the style sheets.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desk/main/hardware_configuration.h"
#include "desk/pages/main_window_services.h"
#include "desk/remote/cevent.h"
#include "desk/remote/cremote.h"
#include "remote_codec/test_request.h"
#include "desk/testrun/launch/remote_starter_link.h"
#include "desk/testrun/remote_test_link.h"

namespace hvx::desk::remote {

class RemoteMode final : public IRemoteHardware,
                         public IRemoteDescriptions,
                         public IRemoteStarterLink,
                         public IRemoteTestLink {
 public:
  RemoteMode();
  ~RemoteMode() override;

  CEvent& gobjEvent() { return event_; }
  CRemote& gobjRemote() { return remote_; }

  // ---- IRemoteHardware: the facade's queries ----
  int32_t ConnectionStatus() override { return remote_.ConnectionStatus(); }
  void GetDrives(int32_t lType, int32_t& lResult) override { remote_.GetDrives(lType, lResult); }
  void GetNetCardsCount(int32_t& lCount) override { remote_.GetNetCardsCount(lCount); }
  void GetNetCards(std::vector<std::string>& names, std::vector<int32_t>& types) override {
    remote_.GetNetCards(names, types);
  }
  void GetCoreCount(int32_t& lCount) override { remote_.GetCoreCount(lCount); }
  // The SOUNDCARD items of the tested computer's sound-card description; 0 when none came.
  void GetSoundCardsCount(int32_t& lCount) override;

  // ---- IRemoteDescriptions: the pages (and the snapshot report) ----
  std::optional<std::string> RequestComponentXml(int32_t componentId) override;
  std::optional<std::string> RequestFileXml(int32_t fileId) override;

  // ---- IRemoteStarterLink: the test pages' starters ----
  bool connected() const override { return remote_.ConnectionStatus() == kConnected; }
  std::unique_ptr<IRemoteTestRequest> newTestRequest() override;
  bool waitForTestRequestAnswer() override;

  // ---- IRemoteTestLink: the test window of a remote run ----
  // Throws a run-time error when the tested computer did not start the run or the link was
  // lost before it ended, so the window ends the run with that error.
  void runRemoteTests() override;
  void pauseTests() override { remote_.PauseTests(); }
  void resumeTests() override;
  void abortTests(bool paused) override;

  // ---- the batch window and the clean-up tools ----
  bool SendBatchRequest(remote_codec::CBatchTestRequestMsg& request);
  std::optional<std::string> RequestCleanupList(int32_t code);
  std::optional<int32_t> RequestCleanupDelete(int32_t code, const std::string& what);
  std::optional<int32_t> RequestCleanupDeleteAll();

 private:
  std::optional<std::string> requestXml(int32_t type, remote_codec::CMsg& msg, int32_t answerType);

  CEvent event_;
  CRemote remote_;
};

// The process-wide remote mode, created by the start-up procedure; null before and after.
RemoteMode* remoteMode();
void setRemoteMode(RemoteMode* mode);

}  // namespace hvx::desk::remote
