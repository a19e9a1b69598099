// The flat exports of libHalvexDRV.so. Nothing is thrown across them: every failure becomes the
// result 0 and the text HXDT_DRVGetLastErrorDescription gives back.
#include "outside/drv/halvex_drv.h"

#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "outside/drv/device_kernels.h"
#include "outside/drv/drive_session.h"
#include "outside/drv/read_write_kernels.h"
#include "runtime/last_error.h"

namespace {

using hvx::drv::DrvFailure;

hvx::LastErrorRecord& lastError() {
  static hvx::LastErrorRecord record;
  return record;
}

// The library's drive map and kept device, for the system tree in use (tests may point the
// process at another tree between calls).
hvx::drv::DriveSession& session() {
  static std::unique_ptr<hvx::drv::DriveSession> current;
  const hvx::platform::SysRoot& root = hvx::platform::SysRoot::system();
  if (!current || current->root().root() != root.root()) current = std::make_unique<hvx::drv::DriveSession>(root);
  return *current;
}

enum class Keeps { kDevice, kNothing };

// Runs one kernel on the drive with the system's seams; returns the kernel's result, or
// `failed` after recording why. Calls that do not seek close the device kept for seeks.
template <typename Kernel>
int32_t runOnDrive(const char* function, int32_t index, int32_t failed, Keeps keeps, Kernel kernel) {
  static std::mutex oneCallAtATime;
  const std::lock_guard<std::mutex> lock(oneCallAtATime);
  lastError().clear();
  try {
    hvx::drv::DriveSession& drives = session();
    if (keeps == Keeps::kNothing) drives.release();
    struct EndCall {
      hvx::drv::DriveSession& drives;
      ~EndCall() { drives.endCall(); }
    } const endCall{drives};
    static const hvx::drv::SpaceProbe space;
    const hvx::drv::DrvContext context{drives.root(), drives.io(), space, &drives};
    return kernel(drives.locate(index), context);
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
  return runOnDrive("HXDT_DRVGetTracksNo", drive, 0, Keeps::kDevice, [](const auto& found, const auto& context) {
    return hvx::drv::trackCount(found, context);
  });
}

int32_t HXDT_DRVSeekTrack(int32_t drive, int32_t track) {
  return runOnDrive("HXDT_DRVSeekTrack", drive, 0, Keeps::kDevice, [track](const auto& found, const auto& context) {
    hvx::drv::seekTrack(found, track, context);
    return 1;
  });
}

int32_t HXDT_DRVSequentialReadWrite(int32_t drive, int32_t sizeBytes) {
  return runOnDrive("HXDT_DRVSequentialReadWrite", drive, 0, Keeps::kNothing, [sizeBytes](const auto& found, const auto& context) {
    hvx::drv::sequentialReadWrite(found, sizeBytes, context);
    return 1;
  });
}

int32_t HXDT_DRVRandomReadWrite(int32_t drive, int32_t sizeBytes, int32_t readsNo) {
  return runOnDrive("HXDT_DRVRandomReadWrite", drive, 0, Keeps::kNothing,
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
