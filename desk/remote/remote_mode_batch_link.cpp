/*
 * Sends a whole batch to the tested computer. It wraps the test message of a filled
 * RemoteTestRequest in a batch request together with the batch settings, then hands it to
 * RemoteMode, which sends it and waits for the acceptance.
 */
#include "desk/remote/remote_mode_batch_link.h"

#include "desk/remote/remote_mode.h"
#include "desk/remote/remote_test_request.h"

using hvx::remote_codec::CBatchTestRequestMsg;
using hvx::remote_codec::ITestBuilder;

namespace hvx::desk::remote {
namespace {
// The wire's truth values.
int32_t wireBool(bool value) { return value ? -1 : 0; }
}  // namespace

bool RemoteModeBatchLink::connected() const { return mode_.connected(); }

std::unique_ptr<ITestBuilder> RemoteModeBatchLink::newTestRequest() {
  return std::make_unique<RemoteTestRequest>(mode_.gobjRemote());
}

bool RemoteModeBatchLink::sendBatch(const BatchRequestSettings& settings, ITestBuilder& testRequest) {
  // Only a RemoteTestRequest carries a test message that can be wrapped. Any other builder gives
  // false before anything is built or sent.
  auto* request = dynamic_cast<RemoteTestRequest*>(&testRequest);
  if (request == nullptr) return false;
  // The inner request is built before it is placed in the batch.
  request->message().Build();
  CBatchTestRequestMsg batch;
  batch.Passes(settings.Passes);
  // Truth values go on the wire as -1 for true and 0 for false.
  batch.SaveToFile(wireBool(settings.SaveToFile));
  batch.FileName(settings.FileName);
  batch.Rewrite(wireBool(settings.Rewrite));
  batch.TestRequestMsg(request->message());
  batch.Build();
  return mode_.SendBatchRequest(batch);
}

}  // namespace hvx::desk::remote
