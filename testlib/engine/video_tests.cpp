// Video-card and monitor tests: the three builders and the runners TestVideo and TestMonitor.
#include "testlib/engine/engine_support.h"
#include "testlib/engine/runner_guard.h"

namespace hvxtest {

namespace {

// Builds video-card and monitor tests into the queue and runs them with bound testers. Each
// builder stores its settings as named parameters, and the matching runner reads them back under
// the same names: FILENAME, ALIAS, X, Y, W and H for a file test; TESTSNO, COLOR0… and SLEEP for a
// memory test; COLORCODE and SLEEP for a monitor test. Each runner binds its tester to the
// standard relay on first use, calls it, pumps messages and then raises the overall progress.
constexpr int32_t kVideoWidth = 320;
constexpr int32_t kVideoHeight = 240;

}  // namespace

void CTestMain::AddVideoFileTest(int32_t lTestCode) {
  std::string shortName;
  std::string fileName;
  // An unknown code leaves both names empty, yet the test is still queued, named "Video Card Test
  // - " with ALIAS "mpeg".
  switch (lTestCode) {
    case TEST_VIDEO_FILE_AVI: shortName = "AVI File"; fileName = "halvex.avi"; break;
    case TEST_VIDEO_FILE_MPEG1: shortName = "MPEG1 File"; fileName = "halvex1.mpg"; break;
    case TEST_VIDEO_FILE_MPEG2: shortName = "MPEG2 File"; fileName = "halvex2.mpg"; break;
    default: break;
  }
  auto test = engine::NewTest(lTestCode, "Video card", CT_VideoCARD);
  test->Name("Video Card Test - " + shortName);

  // A case-sensitive suffix check; an empty file name counts as not AVI.
  const bool isAvi = fileName.size() >= 3 && fileName.compare(fileName.size() - 3, 3, "avi") == 0;
  // The window's place at the centre of the screen as it is now, in single precision.
  const float x = (static_cast<float>(screen().widthPixels()) - static_cast<float>(kVideoWidth)) / 2.0f;
  // On a 1024×768 screen this gives X 352 and Y 264; on an odd width such as 1023, X is 351.5.
  const float y = (static_cast<float>(screen().heightPixels()) - static_cast<float>(kVideoHeight)) / 2.0f;
  engine::AddParam(*test, "FILENAME", Variant(fileName));
  engine::AddParam(*test, "ALIAS", Variant(std::string(isAvi ? "AVIVideo" : "mpeg")));
  engine::AddParam(*test, "X", Variant(static_cast<double>(x)));
  engine::AddParam(*test, "Y", Variant(static_cast<double>(y)));
  engine::AddParam(*test, "H", Variant(static_cast<int16_t>(kVideoHeight)));
  engine::AddParam(*test, "W", Variant(static_cast<int16_t>(kVideoWidth)));
  queue().Add(test);
}

void CTestMain::AddVideoMemoryTest(int32_t /*ID*/, int32_t TestCode, int32_t lngTestsNo,
                                   const std::vector<int32_t>& lngValues, int32_t lngSleep) {
  auto test = engine::NewTest(TestCode, "Video card", CT_VideoCARD);
  test->Name("Video Card Test - Memory Test");
  engine::AddParam(*test, "TESTSNO", Variant(lngTestsNo));
  for (int32_t i = 0; i < lngTestsNo; ++i) {
    // Too few colours throws before queue().Add, so nothing is queued.
    if (static_cast<size_t>(i) >= lngValues.size()) throw hvx::RuntimeError(hvx::kErrSubscript);
    engine::AddParam(*test, "COLOR" + std::to_string(i), Variant(lngValues[static_cast<size_t>(i)]));
  }
  engine::AddParam(*test, "SLEEP", Variant(lngSleep));
  queue().Add(test);
}

void CTestMain::AddMonitorTest(int32_t /*ID*/, int32_t TestCode, int32_t lngSleep) {
  std::string name;
  int32_t colour = 0;  // black
  switch (TestCode) {
    case TEST_MON_COLORRED: name = "Monitor Test - Red Color"; colour = 255; break;
    case TEST_MON_COLORGREEN: name = "Monitor Test - Green Color"; colour = 65280; break;
    case TEST_MON_COLORBLUE: name = "Monitor Test - Blue Color"; colour = 16711680; break;
    default: break;
  }
  auto test = engine::NewTest(TestCode, "Monitor", CT_MONITOR);
  test->Name(name);
  engine::AddParam(*test, "COLORCODE", Variant(colour));
  engine::AddParam(*test, "SLEEP", Variant(lngSleep));
  queue().Add(test);
}

void CTestMain::TestVideo(CTest& t) {
  RunGuarded("TestVideo", [&] {
    // The tester is bound once and kept for later video tests; the factory having none gives error
    // 429.
    if (!mvaroVideoCard) mvaroVideoCard = Bind(testers().CreateVideoCard(), standardRelay_, "CVideoCard");
    // The local shared_ptr keeps the tester alive for this call even if the member is reset during
    // it.
    std::shared_ptr<IVideoCard> video = mvaroVideoCard;
    const int32_t code = t.Code();
    // Codes outside 1…4 run nothing and raise no progress, though the tester is already bound.
    if (code <= 0 || code >= 5) return;

    if (code == TEST_VIDEO_MEMORY) {
      const int32_t n = engine::Param(t, "TESTSNO").toLong();
      // A negative TESTSNO can only come from a builder given a negative count; the builder queued
      // it with no colours.
      if (n < 0) throw hvx::RuntimeError(hvx::kErrSubscript);  // an array cannot end below its start
      std::vector<int32_t> colours(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) colours[static_cast<size_t>(i)] = engine::Param(t, "COLOR" + std::to_string(i)).toLong();
      std::string name = t.Name();
      int32_t sleep = engine::Param(t, "SLEEP").toLong();
      int32_t count = n;
      video->TestMemory(name, count, colours, sleep);
    } else {
      std::string name = t.Name();
      std::string fileName = engine::Param(t, "FILENAME").toString();
      std::string alias = engine::Param(t, "ALIAS").toString();
      // X and Y were stored as doubles, so half values such as 351.5 round here.
      int32_t x = engine::Param(t, "X").toLong();
      int32_t y = engine::Param(t, "Y").toLong();
      int32_t w = engine::Param(t, "W").toLong();
      int32_t h = engine::Param(t, "H").toLong();
      video->TestVideoFile(name, fileName, alias, x, y, w, h);
    }
    // Lets queued messages, including pause or abort clicks, be handled before progress is
    // reported.
    pump().processEvents();
    RaiseTestsOverallProgress(OverallProgress());
  });
}

void CTestMain::TestMonitor(CTest& t) {
  RunGuarded("TestMonitor", [&] {
    if (!mvaroMonitor) mvaroMonitor = Bind(testers().CreateMonitor(), standardRelay_, "CMonitor");
    std::shared_ptr<IMonitor> monitor = mvaroMonitor;
    int32_t colour = engine::Param(t, "COLORCODE").toLong();
    std::string name = t.Name();
    int32_t sleep = engine::Param(t, "SLEEP").toLong();
    // The monitor tester takes colour first and the name second, unlike the video tester's calls.
    monitor->TestMemory(colour, name, sleep);
    pump().processEvents();
    RaiseTestsOverallProgress(OverallProgress());
  });
}

}  // namespace hvxtest
