// The monitor tester the library installs, driven by the engine: what the client sees of a
// colour test that passes, fails or is aborted, and the black screen of an unknown code.
#include <gtest/gtest.h>

#include <memory>

#include "testlib/engine/test_main.h"
#include "testlib/testers/monitor/cmonitor.h"
#include "testlib/testers/monitor/colour_check.h"
#include "testlib/testers/monitor/gdi_colour.h"
#include "tests/testlib/monitor/screen_fixture.h"

namespace hvxtest::screen_tests {
namespace {

using hvx::testsupport::Comment;
using hvx::testsupport::Completion;
using hvx::testsupport::Lines;
using hvx::testsupport::Overall;
using hvx::testsupport::Status;

class MonitorEngineTest : public ScreenTest {
 public:
  MonitorEngineTest() {
    TesterFactory::instance().reset();
    InstallMonitorTester(TesterFactory::instance());
    engine = CTestMain::Create();
    engine->EventSink(events.get());
  }
  ~MonitorEngineTest() override { TesterFactory::instance().reset(); }

  std::shared_ptr<CTestMain> engine;
};

TEST_F(MonitorEngineTest, TheLoadedLibraryInstalledTheMonitorTester) {
  // The registrar ran when the library loaded; the reset above removed it, so install again.
  TesterFactory fresh;
  InstallMonitorTester(fresh);
  auto tester = fresh.CreateMonitor();
  ASSERT_NE(tester, nullptr);
  EXPECT_NE(dynamic_cast<CMonitor*>(tester.get()), nullptr);
}

TEST_F(MonitorEngineTest, GreenThenBluePass) {
  std::vector<std::pair<int32_t, int32_t>> holds;  // colour of the picture, hold time
  onHold = [&](screen::FullScreenSurface& surface, int32_t ms) {
    const QRgb pixel = surface.Image().pixel(512, 384);
    holds.emplace_back(screen::GdiFromChannels(qRed(pixel), qGreen(pixel), qBlue(pixel)), ms);
  };
  engine->AddMonitorTest(1, TEST_MON_COLORGREEN, 1000);
  engine->AddMonitorTest(2, TEST_MON_COLORBLUE, 300);
  engine->ExecuteTests();
  EXPECT_EQ(holds, (std::vector<std::pair<int32_t, int32_t>>{{65280, 1000}, {16711680, 300}}));
  const std::string green = "Monitor Test - Green Color";
  const std::string blue = "Monitor Test - Blue Color";
  // The tester's opening statuses (Percent 0) show no rise of progress and are not relayed.
  EXPECT_EQ(events->lines(), (Lines{Status(green, "", "", 100), Completion(green, TESTRES_OK), Overall(50),
                                    Status(blue, "", "", 100), Completion(blue, TESTRES_OK), Overall(100)}));
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_OK);
  EXPECT_EQ(engine->Tests()->ItemByIdx(2)->result(), TESTRES_OK);
  EXPECT_EQ(screen.hideCount(), 0);
}

TEST_F(MonitorEngineTest, AnUnknownCodeShowsBlackUnderAnEmptyName) {
  bool black = false;
  onHold = [&](screen::FullScreenSurface& surface, int32_t) {
    black = !screen::FirstWrongPixel(surface.Image(), screen::ColourFromGdi(0)).has_value();
  };
  engine->AddMonitorTest(1, 3, 10);
  engine->ExecuteTests();
  EXPECT_TRUE(black);
  EXPECT_EQ(events->lines(), (Lines{Status("", "", "", 100), Completion("", TESTRES_OK), Overall(100)}));
}

TEST_F(MonitorEngineTest, AColourThatDoesNotHoldIsAnErrorForTheClient) {
  onHold = [&](screen::FullScreenSurface& surface, int32_t) { surface.Image().setPixel(5, 5, qRgb(0, 0, 0)); };
  engine->AddMonitorTest(1, TEST_MON_COLORRED, 10);
  engine->ExecuteTests();
  const std::string red = "Monitor Test - Red Color";
  const std::string failed = red + " error. Testing value: 255";
  EXPECT_EQ(events->lines(), (Lines{Status(red, "", failed, -1), Comment(failed), Completion(red, TESTRES_ERROR),
                                    Status(red, "", "[CMonitor.TestMonitor] Error Code 0: The screen did not show the colour 255 on every pixel", -1),
                                    Overall(100)}));
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_ERROR);
  EXPECT_EQ(screen.hideCount(), 0);
}

// Abort clicked while the first colour shows: that test ends aborted, the next never runs.
TEST_F(MonitorEngineTest, AbortDuringAColourEndsTheRun) {
  int shown = 0;
  onHold = [&](screen::FullScreenSurface&, int32_t) {
    ++shown;
    engine->AbortTests();
  };
  engine->AddMonitorTest(1, TEST_MON_COLORRED, 1000);
  engine->AddMonitorTest(2, TEST_MON_COLORGREEN, 1000);
  engine->ExecuteTests();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_ABORTED);
  EXPECT_EQ(engine->Tests()->ItemByIdx(2)->result(), TESTRES_ABORTED);
  EXPECT_EQ(screen.hideCount(), 0);
}

}  // namespace
}  // namespace hvxtest::screen_tests
