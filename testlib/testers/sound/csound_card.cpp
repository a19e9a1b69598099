#include "testlib/testers/sound/csound_card.h"

#include <memory>

#include "platform/media_player.h"
#include "platform/message_pump.h"
#include "runtime/error.h"
#include "runtime/numeric.h"
#include "testlib/testers/basTests/bas_tests.h"
#include "testlib/testers/basTests/hardware_description.h"

namespace hvxtest {
namespace {

// Status percents of this tester beside the usual 0..100: the opening of a test and the end
// of a played file (the engine relays them once more as 0 and 100).
constexpr int32_t kOpeningPercent = 1000;
constexpr int32_t kFilePlayedPercent = 1100;
// How long each turn of the playback loop lets the event loop run before the next progress
// query, so the loop does not spin the processor while a sound plays.
constexpr int32_t kProgressPollMs = 50;
constexpr int32_t kToneMs = 100;

constexpr const char* kFileLabel = "TestSoundFile";
constexpr const char* kSpeakerLabel = "TestSpeaker";

}  // namespace

std::string DefaultSoundFolder() { return basTests::ProgramFilePath("sound"); }

CSoundCard::CSoundCard() : CSoundCard(DefaultSoundFolder()) {}

CSoundCard::CSoundCard(std::string soundFolder) : TesterContract("CSound"), soundFolder_(std::move(soundFolder)) {}

CSoundCard::~CSoundCard() = default;

void CSoundCard::KeepTestLog() {
  if (CreateLog() && !TestLog()) OpenTestLog();
}

bool CSoundCard::EndOfCycle(int32_t pumpMs) {
  auto& pump = hvx::platform::messagePump();
  if (pumpMs > 0) {
    pump.wait(pumpMs);
  } else {
    pump.processEvents();
  }
  if (AbortFlag()) {
    if (CreateLog() && TestLog()) TestLog()->EndTest(TESTRES_ABORTED);
    return true;
  }
  if (WaitWhilePaused() && CreateLog() && TestLog()) TestLog()->EndTest(TESTRES_ABORTED);
  return false;
}

bool CSoundCard::ErrorPath(const std::string& name, const std::string& label, const hvx::ErrorInfo& error) {
  RecordError(label, error);
  RaiseTestStatusInformation(name, "", GetEntireErrorDescription(), -1);
  RaiseTestCompletion(name, TESTRES_ERROR);
  // The error status reaches the test window only; the session log gets the reason too,
  // right under the test's "Failed" line.
  RaiseLogComment(name + ": " + GetEntireErrorDescription());
  // A failed test leaves no medium open behind it.
  try {
    basTests::CloseAllMedia();
  } catch (...) {
    // The error is already reported; nothing more to close.
  }
  return false;
}

bool CSoundCard::GetInfo() {
  try {
    ResetErrorInfo();
    // Component 10: the sound cards.
    const basTests::DescriptionOutcome description = basTests::DescribeComponent(10, 0);
    if (description.described) return true;
    RecordError("HXHW_GetXMLDescription", {description.errorCode, description.errorText});
    return false;
  } catch (...) {
    RecordError("CSound.GetInfo", hvx::currentErrorInfo());
    return false;
  }
}

bool CSoundCard::TestSoundFile(std::string& strTestName, std::string& strFileName, std::string& strMultimediaAlias) {
  const std::string name = strTestName;
  const std::string fileName = strFileName;
  const std::string alias = strMultimediaAlias;
  try {
    ResetErrorInfo();
    KeepTestLog();
    const std::string step = "Testing value: " + fileName;
    if (CreateLog() && TestLog()) {
      TestLog()->StartTest(name);
      TestLog()->Add2Messages(step);
    }
    RaiseTestStatusInformation(name, step, "", kOpeningPercent);

    if (AbortFlag()) {
      // Aborted before it began: nothing is played.
      if (CreateLog() && TestLog()) TestLog()->EndTest(TESTRES_ABORTED);
      RaiseTestCompletion(name, TESTRES_ABORTED);
      basTests::CloseAllMedia();
      return true;
    }

    // Nothing can sound without an output: the test ends at once, saying why (the same rule
    // the sound page and the Tests menu follow).
    if (auto refusal = hvx::platform::soundTestRefusal(IsSoundCardPresent())) {
      return ErrorPath(name, kFileLabel, {0, *refusal});
    }

    // A file that cannot be opened or played (missing, empty, a format no device plays) fails
    // the test with no run-time error behind it.
    const std::string path = soundFolder_ + "/" + fileName;
    if (basTests::PlayMediaFile(path, alias, 0, 0, 0, 0) != 0) {
      return ErrorPath(name, kFileLabel, {0, basTests::WhyMediaDoesNotPlay(path, "sound file")});
    }

    // The playback goes on during a pause; a sound that ended meanwhile reads 100 at the
    // first poll after it.
    int32_t progress = 0;
    while (progress < 100) {
      progress = basTests::GetMediaProgressPercent(alias);
      RaiseTestStatusInformation(name, "", "", progress);
      if (EndOfCycle(kProgressPollMs)) break;
    }

    const EnumTestResult outcome = AbortFlag() ? TESTRES_ABORTED : TESTRES_OK;
    if (CreateLog() && TestLog()) TestLog()->EndTest(outcome);
    RaiseTestStatusInformation(name, " ", "", kFilePlayedPercent);
    RaiseTestCompletion(name, outcome);
    // Stops an aborted sound too.
    basTests::CloseAllMedia();
    return true;
  } catch (...) {
    return ErrorPath(name, kFileLabel, hvx::currentErrorInfo());
  }
}

bool CSoundCard::TestSpeaker(std::string& strTestName, int32_t lngTestsNo) {
  const std::string name = strTestName;
  try {
    ResetErrorInfo();
    KeepTestLog();
    RaiseTestStatusInformation(name, "", "", kOpeningPercent);
    if (CreateLog() && TestLog()) TestLog()->StartTest(name);

    // Without an output the tones would be silent waits: nothing was sounded, so the test
    // cannot pass.
    if (lngTestsNo > 0) {
      if (auto refusal = hvx::platform::soundTestRefusal(IsSoundCardPresent())) {
        if (CreateLog() && TestLog()) TestLog()->EndTest(TESTRES_ERROR);
        return ErrorPath(name, kSpeakerLabel, {0, *refusal});
      }
    }

    auto& player = hvx::platform::mediaPlayer();
    // 64-bit counter: the loop must end even for the largest count.
    for (int64_t i = 1; i <= lngTestsNo; ++i) {
      const int32_t frequency = basTests::RandomSignedByte() + 128;
      RaiseTestStatusInformation(name, "Testing value: " + std::to_string(frequency), "", 0);
      player.tone(frequency, kToneMs);
      const double share = static_cast<double>(i) * 100.0 / static_cast<double>(lngTestsNo);
      RaiseTestStatusInformation(name, "", "", static_cast<int32_t>(hvx::roundHalfEven(share)));
      if (EndOfCycle(0)) break;
    }

    const EnumTestResult outcome = AbortFlag() ? TESTRES_ABORTED : TESTRES_OK;
    if (CreateLog() && TestLog()) TestLog()->EndTest(outcome);
    // The speaker test closes with 100, not with the file test's 1100.
    RaiseTestStatusInformation(name, "", "", 100);
    RaiseTestCompletion(name, outcome);
    basTests::CloseAllMedia();
    return true;
  } catch (...) {
    return ErrorPath(name, kSpeakerLabel, hvx::currentErrorInfo());
  }
}

bool CSoundCard::IsSoundCardPresent() { return hvx::platform::soundOutputPresent(); }

}  // namespace hvxtest
