/*
 * Binds each HalvexDRV function by name once, at its first call, and passes arguments and the
 * int32 result through unchanged. LastErrorDescription takes ownership of the text the library
 * returns and frees it itself.
 */
#include "testlib/testers/drive/halvex_drv_calls.h"

#include <cstdlib>
#include <memory>

#include "runtime/native_binding.h"

namespace hvxtest::drive::drv {
namespace {

constexpr char kLibrary[] = "HalvexDRV";

}  // namespace

int32_t GetTracksNo(int32_t drive) {
  // The function-local static binds the symbol only at the first call; later calls reuse it.
  static const hvx::NativeFunction<int32_t(int32_t)> call(kLibrary, "HXDT_DRVGetTracksNo");
  return call(drive);
}

int32_t SeekTrack(int32_t drive, int32_t track) {
  static const hvx::NativeFunction<int32_t(int32_t, int32_t)> call(kLibrary, "HXDT_DRVSeekTrack");
  return call(drive, track);
}

int32_t SequentialReadWrite(int32_t drive, int32_t sizeBytes) {
  static const hvx::NativeFunction<int32_t(int32_t, int32_t)> call(kLibrary, "HXDT_DRVSequentialReadWrite");
  return call(drive, sizeBytes);
}

int32_t RandomReadWrite(int32_t drive, int32_t sizeBytes, int32_t readsNo) {
  static const hvx::NativeFunction<int32_t(int32_t, int32_t, int32_t)> call(kLibrary, "HXDT_DRVRandomReadWrite");
  return call(drive, sizeBytes, readsNo);
}

std::string LastErrorDescription() {
  static const hvx::NativeFunction<char*()> call(kLibrary, "HXDT_DRVGetLastErrorDescription");
  // unique_ptr frees the library's copy even if building the string throws; a null pointer gives
  // an empty string.
  std::unique_ptr<char, decltype(&std::free)> text(call(), &std::free);
  return text ? std::string(text.get()) : std::string();
}

}  // namespace hvxtest::drive::drv
