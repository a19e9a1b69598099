#pragma once
// The disk-kernel library HalvexDRV as the drive tester calls it: bound by name at the first
// call. A missing library or function raises run-time error 53 or 453 in the caller.
#include <cstdint>
#include <string>

namespace hvxtest::drive::drv {

int32_t GetTracksNo(int32_t drive);
int32_t SeekTrack(int32_t drive, int32_t track);
int32_t SequentialReadWrite(int32_t drive, int32_t sizeBytes);
int32_t RandomReadWrite(int32_t drive, int32_t sizeBytes, int32_t readsNo);
// The text of the library's last failure; its copy is released here.
std::string LastErrorDescription();

}  // namespace hvxtest::drive::drv
