#include "testlib/testers/video/cvideo_card.h"

#include "platform/media_player.h"
#include "platform/message_pump.h"
#include "platform/paths.h"
#include "runtime/error.h"
#include "runtime/numeric.h"
#include "testlib/testers/basTests/bas_tests.h"
#include "testlib/testers/monitor/video_memory_test.h"

namespace hvxtest {
namespace {

// How long each turn of the playback loop lets the event loop run before the next progress
// query, so following a video does not spin the processor.
constexpr int32_t kProgressPollMs = 100;

constexpr const char* kMemoryLabel = "TestMemory";
constexpr const char* kVideoFileLabel = "TestVideoFile";
constexpr const char* kVideoNotShownText =
    "The video played to its end, but no picture of it was shown in a visible window on the screen";

}  // namespace

std::string DefaultVideoFolder() { return basTests::ProgramFilePath("Video"); }

CVideoCard::CVideoCard() : CVideoCard(DefaultVideoFolder()) {}

CVideoCard::CVideoCard(std::string videoFolder) : TesterContract("CVideoCard"), videoFolder_(std::move(videoFolder)) {}

CVideoCard::~CVideoCard() = default;

bool CVideoCard::GetInfo() {
  try {
    ResetErrorInfo();
    return true;
  } catch (...) {
    RecordError(ClassTag() + ".GetInfo", hvx::currentErrorInfo());
    return false;
  }
}

int32_t CVideoCard::VideoMemoryTest(int32_t lColor, int32_t lngSleep, const std::string& strMessage,
                                    const std::string& strTitle) {
  return screen::VideoMemoryTest(lColor, lngSleep, strMessage, strTitle);
}

bool CVideoCard::TestMemory(std::string& strName, int32_t& lngTestsNo, std::vector<int32_t>& lngColors,
                            int32_t lngSleep) {
  const std::string name = strName;
  return RunGuarded(name, kMemoryLabel, [&] {
    OpenTestLog();
    RaiseTestStatusInformation(name, "", "", 0);
    // The bound is fixed before the first colour, with an overflow check.
    const int32_t last = hvx::sub32(lngTestsNo, 1);
    std::string notCheckedWhy;
    for (int64_t i = 0; i <= last; ++i) {
      if (i >= static_cast<int64_t>(lngColors.size())) throw hvx::RuntimeError(hvx::kErrSubscript);
      const int32_t colour = lngColors[static_cast<size_t>(i)];
      const std::string value = std::to_string(colour);
      RaiseTestStatusInformation(name, "Testing value: " + value, "", 0);
      const screen::ColourOutcome shown = screen::ShowColour(colour, lngSleep, "", "");
      if (shown.verdict == 0) {
        ReportFailedUnit(name, name + " error. Testing value: " + value);
        return TakeErrorPath(name, kMemoryLabel, {0, screen::ColourNotHeldText(colour)});
      }
      if (!shown.readBack && notCheckedWhy.empty()) notCheckedWhy = shown.notCheckedWhy;
      WaitWhilePaused();
      if (AbortFlag()) {
        if (CreateLog() && TestLog()) TestLog()->EndTest(TESTRES_ABORTED);
        break;
      }
      hvx::platform::messagePump().processEvents();
    }
    // Once per test, not per colour: the display is the same for all of them.
    if (!notCheckedWhy.empty()) RaiseLogComment(screen::NotReadBackLine(name, notCheckedWhy));
    return EndNormally(name);
  });
}

bool CVideoCard::TestVideoFile(std::string& strTestName, std::string& strFileName, std::string& strMultimediaAlias,
                               int32_t X, int32_t Y, int32_t W, int32_t H) {
  const std::string name = strTestName;
  const std::string fileName = strFileName;
  const std::string alias = strMultimediaAlias;
  try {
    ResetErrorInfo();
    // This test keeps one log over its runs.
    if (CreateLog() && !TestLog()) OpenTestLog();
    const auto log = CreateLog() ? TestLog() : nullptr;
    const std::string step = "Testing value: " + fileName;
    if (log) {
      log->StartTest(name);
      log->Add2Messages(step);
    }
    RaiseTestStatusInformation(name, step, "", 0);

    // A file that cannot be opened or played fails the test with no run-time error behind it.
    const std::string path = hvx::platform::joinPath(videoFolder_, fileName);
    if (basTests::PlayMediaFile(path, alias, X, Y, W, H) != 0) {
      return VideoFileFailed(name, {0, basTests::WhyMediaDoesNotPlay(path, "video file")});
    }

    // The video plays on during a pause; one that ended meanwhile reads 100 at the next query.
    auto& pump = hvx::platform::messagePump();
    int32_t percent = 0;
    while (percent < 100) {
      percent = basTests::GetMediaProgressPercent(alias);
      RaiseTestStatusInformation(name, "", "", percent);
      pump.wait(kProgressPollMs);
      if (AbortFlag()) break;
      WaitWhilePaused();
    }

    // Played to its end is not enough: the video passes only when its pictures reached a
    // window the user could see.
    if (!AbortFlag() && !hvx::platform::mediaPlayer().videoShown(alias)) {
      return VideoFileFailed(name, {0, kVideoNotShownText});
    }

    const EnumTestResult outcome = AbortFlag() ? TESTRES_ABORTED : TESTRES_OK;
    if (log) log->EndTest(outcome);
    RaiseTestStatusInformation(name, "", "", 100);
    RaiseTestCompletion(name, outcome);
    // Stops an aborted video too.
    basTests::CloseAllMedia();
    return true;
  } catch (...) {
    return VideoFileFailed(name, hvx::currentErrorInfo());
  }
}

bool CVideoCard::VideoFileFailed(const std::string& name, const hvx::ErrorInfo& error) {
  RecordError(kVideoFileLabel, error);
  RaiseTestStatusInformation(name, "", GetEntireErrorDescription(), -1);
  RaiseTestCompletion(name, TESTRES_ERROR);
  // A failed test leaves no medium open behind it.
  try {
    basTests::CloseAllMedia();
  } catch (...) {
    // The error is already reported; there is nothing more to close.
  }
  return false;
}

}  // namespace hvxtest
