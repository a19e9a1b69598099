#pragma once
// The sound-card tester: plays the sound files of the program's "sound" folder by alias and
// sounds the speaker's tones, through the media player of the platform. Whether a sound was
// heard is for the person at the machine to judge; a test passes when its files played to
// their end or its tones were sounded.
#include <cstdint>
#include <string>

#include "runtime/export.h"
#include "testlib/testers/api/sound_card.h"
#include "testlib/testers/api/tester_factory.h"
#include "testlib/testers/contract/tester_contract.h"

namespace hvxtest {

class HVX_EXPORT CSoundCard : public ISoundCard, public TesterContract {
 public:
  // Plays the files of the "sound" folder beside HVXTest.
  CSoundCard();
  // Plays the files of `soundFolder` instead (tests, other installations).
  explicit CSoundCard(std::string soundFolder);
  ~CSoundCard() override;

  // The test log, created by the first test member run while CreateLog is True and kept for
  // the later tests of the same object; null otherwise.
  using TesterContract::TestLog;

  // Whether the hardware description can describe the sound cards. A failure of the
  // description library leaves its error code and text readable through
  // GetEntireErrorDescription (label "HXHW_GetXMLDescription"); a run-time error (the library
  // missing) is recorded under "CSound.GetInfo". Raises no event.
  bool GetInfo();

  // Plays strFileName of the sound folder under strMultimediaAlias to its end, reporting its
  // progress: status 1000 opens the test, the playback percent follows poll by poll, status
  // 1100 and TestCompletion (TESTRES_OK, or TESTRES_ABORTED) close it. A file that cannot be
  // played, or a run-time error, ends in the error status (Percent -1) and TESTRES_ERROR with
  // the result False; the media are closed on every way out.
  bool TestSoundFile(std::string& strTestName, std::string& strFileName, std::string& strMultimediaAlias) override;

  // Sounds lngTestsNo tones of 100 ms at random frequencies from 1 to 255 Hz, reporting each
  // frequency and the share of tones sounded; 0 or fewer sounds nothing and passes.
  bool TestSpeaker(std::string& strTestName, int32_t lngTestsNo) override;

  // True when the machine has at least one audio output device.
  bool IsSoundCardPresent();

  const std::string& SoundFolder() const { return soundFolder_; }

 private:
  // Opens the test log when one is asked for and none is kept yet.
  void KeepTestLog();
  // The end of one loop cycle: pump (`pumpMs` lets the event loop run that long first), stop
  // when aborted, wait while paused. True when the loop must end.
  bool EndOfCycle(int32_t pumpMs);
  // Records the error, reports it (status -1, then TESTRES_ERROR), closes the media; False.
  bool ErrorPath(const std::string& name, const std::string& label, const hvx::ErrorInfo& error);

  std::string soundFolder_;
};

// The "sound" folder beside the HVXTest library.
HVX_EXPORT std::string DefaultSoundFolder();

// Puts the sound-card tester's maker into a factory (done for the process-wide factory when
// the library loads; tests call it again after a reset).
HVX_EXPORT void InstallSoundCardTester(TesterFactory& factory);

}  // namespace hvxtest
