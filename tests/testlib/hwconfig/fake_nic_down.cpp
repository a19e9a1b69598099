// A network-adapter library whose list can never be built: every query fails. It counts
// opens and closes so a test can see the two balance.
#include "nictest/halvex_nic.h"

namespace {
int opens = 0;
int closes = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) int FakeNicDown_Opens() { return opens; }
extern "C" __attribute__((visibility("default"))) int FakeNicDown_Closes() { return closes; }

HVX_EXTERN_C int32_t HVXNetOpen(int32_t) {
  ++opens;
  return NET_RESULT_FAIL;
}
HVX_EXTERN_C int32_t HVXNetClose() {
  ++closes;
  return NET_RESULT_OK;
}
HVX_EXTERN_C int32_t HVXNetGetCount(int32_t* count) {
  *count = 0;
  return NET_RESULT_FAIL;
}
