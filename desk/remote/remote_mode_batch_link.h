#pragma once
// The batch window's route to the tested computer: the whole batch goes out in one batch
// request (type 8) wrapping a test request with every test of every pass; the run itself then
// follows through the test window's remote link like any remote run.
#include <memory>

#include "desk/testrun/batch/remote_batch_link.h"

namespace hvx::desk::remote {

class RemoteMode;

class RemoteModeBatchLink final : public IRemoteBatchLink {
 public:
  explicit RemoteModeBatchLink(RemoteMode& mode) : mode_(mode) {}

  bool connected() const override;
  // A RemoteTestRequest: only those can be wrapped by sendBatch.
  std::unique_ptr<remote_codec::ITestBuilder> newTestRequest() override;
  // False without sending when testRequest did not come from newTestRequest.
  bool sendBatch(const BatchRequestSettings& settings, remote_codec::ITestBuilder& testRequest) override;

 private:
  RemoteMode& mode_;
};

}  // namespace hvx::desk::remote
