#pragma once
// What a batch run needs of remote mode. While the link is connected when Run is clicked, the
// whole batch goes to the tested computer in one batch request (message type 8): the passes,
// the log settings and a test request holding every test of every pass in order; the answer
// (type 9) is awaited up to 10 seconds and not read. Remote mode implements this interface;
// the default one is never connected, so every batch runs here.
#include <cstdint>
#include <memory>
#include <string>

#include "desk/testrun/launch/test_builder.h"

namespace hvx::desk {

// The batch request's settings (CBatchTestRequestMsg: Passes, SaveToFile, FileName, Rewrite).
struct BatchRequestSettings {
  int32_t Passes = 0;
  bool SaveToFile = false;
  std::string FileName;   // already completed with this computer's folder
  bool Rewrite = false;
};

class IRemoteBatchLink {
 public:
  virtual ~IRemoteBatchLink() = default;
  // The link is up (connection status 3).
  virtual bool connected() const = 0;
  // A new, empty test request (CTestRequestMsg) whose builders take the engine's arguments.
  virtual std::unique_ptr<remote_codec::ITestBuilder> newTestRequest() = 0;
  // Builds the test request and the batch request, sends it as type 8 and, when the send was
  // accepted, waits up to 10 seconds for type 9. True when the send was accepted.
  virtual bool sendBatch(const BatchRequestSettings& settings, remote_codec::ITestBuilder& testRequest) = 0;
};

// Local mode: never connected.
class NoRemoteBatchLink final : public IRemoteBatchLink {
 public:
  bool connected() const override { return false; }
  std::unique_ptr<remote_codec::ITestBuilder> newTestRequest() override { return nullptr; }
  bool sendBatch(const BatchRequestSettings&, remote_codec::ITestBuilder&) override { return false; }
};

// The link every batch window uses unless it is given one: NoRemoteBatchLink until remote
// mode installs its own (setRemoteBatchLink, null returns to the default).
IRemoteBatchLink& remoteBatchLink();
void setRemoteBatchLink(IRemoteBatchLink* link);

}  // namespace hvx::desk
