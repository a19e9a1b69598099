#pragma once
// The video-card tester: a list of colours over the whole screen, each drawn, held and read
// back (the video-memory test), and the test videos of the program's "Video" folder played in
// a window with their progress. It also writes a text in a chosen font on a paint device.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/export.h"
#include "testlib/testers/api/tester_factory.h"
#include "testlib/testers/api/video_card.h"
#include "testlib/testers/contract/tester_contract.h"

class QPaintDevice;

namespace hvxtest {

class HVX_EXPORT CVideoCard : public IVideoCard, public TesterContract {
 public:
  // Plays the videos of the "Video" folder beside HVXTest.
  CVideoCard();
  // Plays the videos of `videoFolder` instead (tests, other installations).
  explicit CVideoCard(std::string videoFolder);
  ~CVideoCard() override;

  // Writes sText with its top-left corner at (lx, ly) on objDevice in the font sFontName of
  // lSize points (italic, underlined when those bytes are non-zero; bold when bBold is 1) in
  // the GDI colour lColor. Returns 0, or the number of the run-time error that stopped it
  // (never 0): 91 without a device, 6 for an empty font name, 9 for one of more than 32
  // characters. Nothing is drawn on a failure.
  int32_t DrawText(QPaintDevice* objDevice, const std::string& sText, int32_t lx, int32_t ly,
                   const std::string& sFontName, int32_t lSize, uint8_t bItalic, uint8_t bUnderline, uint8_t bBold,
                   int32_t lColor);

  // Clears the recorded error; True. Nothing is probed.
  bool GetInfo();
  // The shared full-screen colour routine: 1 passed, 0 failed (screen::VideoMemoryTest).
  int32_t VideoMemoryTest(int32_t lColor, int32_t lngSleep, const std::string& strMessage = "",
                          const std::string& strTitle = "");
  // Shows lngColors[0 … lngTestsNo − 1] in turn, each for lngSleep milliseconds and announced
  // by "Testing value: <colour>"; pause and abort are seen between colours. A colour that does
  // not hold, or an index the array lacks, ends in TESTRES_ERROR under the label "TestMemory".
  bool TestMemory(std::string& strName, int32_t& lngTestsNo, std::vector<int32_t>& lngColors,
                  int32_t lngSleep) override;
  // Plays strFileName of the video folder under strMultimediaAlias in a window at (X, Y) of
  // W x H pixels and reports its progress until it has played to its end or the test is
  // aborted. A file that cannot be played, or a run-time error, ends in the error status
  // (Percent -1) and TESTRES_ERROR under the label "TestVideoFile"; the media are closed on
  // every way out.
  bool TestVideoFile(std::string& strTestName, std::string& strFileName, std::string& strMultimediaAlias, int32_t X,
                     int32_t Y, int32_t W, int32_t H) override;

  const std::string& VideoFolder() const { return videoFolder_; }

 private:
  // The error path of a video file: records the error (label "TestVideoFile"), reports it
  // (status -1, then TESTRES_ERROR) and closes the media. Returns False.
  bool VideoFileFailed(const std::string& name, const hvx::ErrorInfo& error);

  std::string videoFolder_;
};

// The "Video" folder beside the HVXTest library.
HVX_EXPORT std::string DefaultVideoFolder();

// Puts the video-card tester's maker into a factory (done for the process-wide factory when
// the library loads; tests call it again after a reset).
HVX_EXPORT void InstallVideoCardTester(TesterFactory& factory);

}  // namespace hvxtest
