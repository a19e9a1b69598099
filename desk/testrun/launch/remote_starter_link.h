#pragma once
// What a test page's starter needs of remote mode. While the link is up the ticked tests go
// into a test request for the tested computer instead of the local engine; the request is sent
// as message type 10 and the acceptance (type 11, sub-type 0) is awaited up to 10 seconds.
// Remote mode implements this; without one every run is local.
#include <memory>

#include "desk/testrun/launch/test_builder.h"

namespace hvx::desk {

// A test request (CTestRequestMsg): one record per queued test, in call order.
class IRemoteTestRequest : public remote_codec::ITestBuilder {
 public:
  // Builds the message and hands it to the link as type 10; true when the link accepted it.
  virtual bool BuildAndSend() = 0;
};

class IRemoteStarterLink {
 public:
  virtual ~IRemoteStarterLink() = default;
  // The link is up (connection status 3).
  virtual bool connected() const = 0;
  virtual std::unique_ptr<IRemoteTestRequest> newTestRequest() = 0;
  // Waits, pumping events, for the tested computer's acceptance (type 11, sub-type 0), at most
  // 10 seconds; true when it came.
  virtual bool waitForTestRequestAnswer() = 0;
};

// Sends a filled test request and, when the link took it, waits for its acceptance. Neither
// outcome stops the run: the test window is shown either way and follows what the tested
// computer reports.
inline void SendTestRequest(IRemoteStarterLink& link, IRemoteTestRequest& request) {
  if (request.BuildAndSend()) link.waitForTestRequestAnswer();
}

}  // namespace hvx::desk
