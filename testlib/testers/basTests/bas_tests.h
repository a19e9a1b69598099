#pragma once
// Routines every tester shares: random numbers in a range, media playback by alias and the
// progress routine of the network-adapter tester's file copies. None of them catches errors:
// an error raised here is handled by the calling test method.
#include <cstdint>
#include <string>

#include "platform/file_copy.h"
#include "runtime/export.h"

namespace hvxtest::basTests {

// floor(r * (high - low + 1) + low) for r from the process-wide random sequence (never seeded
// here). high - low + 1 is 32-bit checked: run-time error 6 when it overflows.
HVX_EXPORT int32_t RandomInRange(int32_t low, int32_t high);
HVX_EXPORT int32_t RandomSignedByte();   // -127..127
HVX_EXPORT int32_t RandomSignedWord();   // -32767..32767

// A path in the program folder, the folder this library lies in: the testers' media files
// ("sound", "Video", "lake.bmp") are beside it.
HVX_EXPORT std::string ProgramFilePath(const std::string& name);

// Media playback through the media-player seam. Result codes: 0 for success, non-zero when
// the command fails; nothing is raised.
// Stops and closes every open medium; the result of the close.
HVX_EXPORT int32_t CloseAllMedia();
// The form of a path the player opens; "" when the path does not exist.
HVX_EXPORT std::string GetShortFileName(const std::string& path);
// Closes all media, opens the file under alias, places its window when any of x, y, width,
// height is non-zero, starts playback and returns the play command's result (0: playing).
// Why a media file could not be played, in words: "The <what> <path> was not found" when it
// is no readable file, else "No device could play the <what> <path>".
HVX_EXPORT std::string WhyMediaDoesNotPlay(const std::string& filePath, const std::string& what);
HVX_EXPORT int32_t PlayMediaFile(const std::string& filePath, const std::string& alias, int32_t x, int32_t y,
                                 int32_t width, int32_t height);
// Playback position as a percentage of the length, rounded half to even; 100 when the length
// is unknown or 0 (an alias that is not open) and at the last position.
HVX_EXPORT int16_t GetMediaProgressPercent(const std::string& alias);

// What CopyProgress needs of the network-adapter tester whose test is copying a file.
class HVX_EXPORT INetAdapterCopyTarget {
 public:
  virtual ~INetAdapterCopyTarget() = default;
  // Pumps messages, waits while paused; True when the test is aborted.
  virtual bool CheckPauseAbort() = 0;
  // The copy's cancel flag.
  virtual void mvarblnCancel(bool value) = 0;
  virtual void RaiseTestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log,
                                          int32_t Percent) = 0;
};

// The tester whose test is copying a file; set by it before a copy that reports through
// CopyProgress and set back to null when its test ends.
HVX_EXPORT INetAdapterCopyTarget* objCurrentNetAdapter();
HVX_EXPORT void setCurrentNetAdapter(INetAdapterCopyTarget* adapter);

// Progress routine for hvx::platform::testFileCopy (pass it as the progress argument and the
// tester's cancel flag as cancelFlag). For a non-empty file it asks the current adapter
// whether the test is aborted (then sets the adapter's cancel flag, which the copy reads
// next), raises the adapter's status ("", "Total bytes transferred : <n>", "", percent rounded
// half to even, and 99 at most until the copy is complete) and pumps messages once. Always
// answers kContinue: cancelling goes through the flag. Counts are 64-bit, so files of 2 GiB and more report true percentages.
HVX_EXPORT hvx::platform::CopyDecision CopyProgress(uint64_t TotalFileSize, uint64_t TotalBytesTransferred);

}  // namespace hvxtest::basTests
