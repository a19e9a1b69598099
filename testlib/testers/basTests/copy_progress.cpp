#include "platform/message_pump.h"
#include "runtime/numeric.h"
#include "testlib/testers/basTests/bas_tests.h"

namespace hvxtest::basTests {
namespace {

INetAdapterCopyTarget* currentNetAdapter = nullptr;

}  // namespace

INetAdapterCopyTarget* objCurrentNetAdapter() { return currentNetAdapter; }
void setCurrentNetAdapter(INetAdapterCopyTarget* adapter) { currentNetAdapter = adapter; }

hvx::platform::CopyDecision CopyProgress(uint64_t TotalFileSize, uint64_t TotalBytesTransferred) {
  if (TotalFileSize == 0) return hvx::platform::CopyDecision::kContinue;
  INetAdapterCopyTarget* adapter = objCurrentNetAdapter();
  if (adapter) {
    if (adapter->CheckPauseAbort()) adapter->mvarblnCancel(true);
    std::string name;
    std::string parameters = "Total bytes transferred : " + std::to_string(TotalBytesTransferred);
    std::string log;
    const double share = static_cast<double>(TotalBytesTransferred) * 100.0 / static_cast<double>(TotalFileSize);
    // 100 closes the progress, and the engine passes on only one 100: a copy that is not yet
    // complete says 99 at most, so the figure shown last is the whole count.
    int32_t percent = hvx::toInt32(share);
    if (TotalBytesTransferred < TotalFileSize && percent > 99) percent = 99;
    adapter->RaiseTestStatusInformation(name, parameters, log, percent);
  }
  hvx::platform::messagePump().processEvents();
  return hvx::platform::CopyDecision::kContinue;
}

}  // namespace hvxtest::basTests
