// The flat exports of libHalvexDRV.so. Nothing is thrown across them: every failure becomes the
// result 0 and the text HXDT_DRVGetLastErrorDescription gives back.
#include "outside/drv/halvex_drv.h"

#include <exception>
#include <new>
#include <string>

#include "outside/drv/device_kernels.h"
#include "outside/drv/drive_locator.h"
#include "outside/drv/overlapped_io.h"
#include "outside/drv/read_write_kernels.h"
#include "runtime/last_error.h"

namespace {

using hvx::drv::DrvFailure;

hvx::LastErrorRecord& lastError() {
  static hvx::LastErrorRecord record;
  return record;
}

// Runs one kernel on the drive with the system's seams; returns the kernel's result, or
// `failed` after recording why.
template <typename Kernel>
int32_t runOnDrive(const char* function, int32_t index, int32_t failed, Kernel kernel) {
  lastError().clear();
  try {
    hvx::drv::OverlappedIo io;  // one per call: it holds the call's transfer in flight
    static const hvx::drv::SpaceProbe space;
    const hvx::platform::SysRoot& root = hvx::platform::SysRoot::system();
    const hvx::drv::DrvContext context{root, io, space};
    return kernel(hvx::drv::locateDrive(index, root), context);
  } catch (const DrvFailure& failure) {
    lastError().set(1, failure.what(), function);
  } catch (const std::bad_alloc&) {
    lastError().set(1, "Not enough memory for the test", function);
  } catch (const std::exception& error) {
    lastError().set(1, std::string("Unexpected failure: ") + error.what(), function);
  } catch (...) {
    lastError().set(1, "Unexpected failure", function);
  }
  return failed;
}

}  // namespace

int32_t HXDT_DRVGetTracksNo(int32_t drive) {
  return runOnDrive("HXDT_DRVGetTracksNo", drive, 0, [](const auto& found, const auto& context) {
    return hvx::drv::trackCount(found, context);
  });
}

int32_t HXDT_DRVSeekTrack(int32_t drive, int32_t track) {
  return runOnDrive("HXDT_DRVSeekTrack", drive, 0, [track](const auto& found, const auto& context) {
    hvx::drv::seekTrack(found, track, context);
    return 1;
  });
}

int32_t HXDT_DRVSequentialReadWrite(int32_t drive, int32_t sizeBytes) {
  return runOnDrive("HXDT_DRVSequentialReadWrite", drive, 0, [sizeBytes](const auto& found, const auto& context) {
    hvx::drv::sequentialReadWrite(found, sizeBytes, context);
    return 1;
  });
}

int32_t HXDT_DRVRandomReadWrite(int32_t drive, int32_t sizeBytes, int32_t readsNo) {
  return runOnDrive("HXDT_DRVRandomReadWrite", drive, 0,
                    [sizeBytes, readsNo](const auto& found, const auto& context) {
                      hvx::drv::randomReadWrite(found, sizeBytes, readsNo, context);
                      return 1;
                    });
}

char* HXDT_DRVGetLastErrorDescription(void) {
  try {
    return hvx::newAutomationString(lastError().description());
  } catch (...) {
    return nullptr;  // only when not even an empty text can be allocated
  }
}
