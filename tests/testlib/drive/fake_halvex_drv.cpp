// A stand-in for libHalvexDRV.so that touches no disk: it answers from FakeDrvState. Like the
// real library, every call clears the last error, and a seek outside tracks 0 to count - 1
// fails.
#include <cstdlib>
#include <cstring>

#include "outside/drv/halvex_drv.h"
#include "tests/testlib/drive/fake_drv_state.h"

namespace {

FakeDrvState state;

// One seek or read-write call: counts it, lets the test act inside it, and fails it on request.
int32_t Step(const std::string& call) {
  state.calls.push_back(call);
  const int step = ++state.steps;
  if (state.onStep) state.onStep(step);
  if (step == state.failAtStep) {
    state.lastError = state.stepError;
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" FakeDrvState* FakeDrv_State() { return &state; }

int32_t HXDT_DRVGetTracksNo(int32_t drive) {
  state.lastError.clear();
  state.calls.push_back("tracks " + std::to_string(drive));
  if (state.tracks <= 0) state.lastError = state.tracksError;
  return state.tracks;
}

int32_t HXDT_DRVSeekTrack(int32_t drive, int32_t track) {
  state.lastError.clear();
  state.seeks.push_back(track);
  const int32_t result = Step("seek " + std::to_string(drive) + " " + std::to_string(track));
  if (result != 0 && (track < 0 || track >= state.tracks)) {
    state.lastError = "Track " + std::to_string(track) + " is outside the drive";
    return 0;
  }
  return result;
}

int32_t HXDT_DRVSequentialReadWrite(int32_t drive, int32_t sizeBytes) {
  state.lastError.clear();
  return Step("seq " + std::to_string(drive) + " " + std::to_string(sizeBytes));
}

int32_t HXDT_DRVRandomReadWrite(int32_t drive, int32_t sizeBytes, int32_t readsNo) {
  state.lastError.clear();
  return Step("rand " + std::to_string(drive) + " " + std::to_string(sizeBytes) + " " + std::to_string(readsNo));
}

char* HXDT_DRVGetLastErrorDescription() {
  state.calls.push_back("lasterror");
  return ::strdup(state.lastError.c_str());
}
