#include "platform/message_pump.h"
#include "runtime/numeric.h"
#include "testlib/testers/basTests/bas_tests.h"

namespace hvxtest::basTests {
namespace {

INetAdapterCopyTarget* currentNetAdapter = nullptr;

}  // namespace

INetAdapterCopyTarget* objCurrentNetAdapter() { return currentNetAdapter; }
void setCurrentNetAdapter(INetAdapterCopyTarget* adapter) { currentNetAdapter = adapter; }

int32_t CopyProgress(int64_t TotalFileSize, int64_t TotalBytesTransferred, int64_t, int64_t, uint32_t, uint32_t, void*,
                     void*, void*) {
  if (TotalFileSize == 0) return 0;
  INetAdapterCopyTarget* adapter = objCurrentNetAdapter();
  if (adapter) {
    if (adapter->CheckPauseAbort()) adapter->mvarblnCancel(true);
    std::string name;
    std::string parameters = "Total bytes transferred : " + std::to_string(TotalBytesTransferred);
    std::string log;
    const double percent = static_cast<double>(TotalBytesTransferred) * 100.0 / static_cast<double>(TotalFileSize);
    adapter->RaiseTestStatusInformation(name, parameters, log, hvx::toInt32(percent));
  }
  hvx::platform::messagePump().processEvents();
  return 0;
}

}  // namespace hvxtest::basTests
