// The video-card tester's memory test: a list of colours, each drawn over the whole screen,
// held and read back; 0 colours, an array shorter than the count, a colour that does not
// hold, pause and abort between colours.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "testlib/testers/monitor/colour_check.h"
#include "testlib/testers/monitor/gdi_colour.h"
#include "testlib/testers/monitor/video_memory_test.h"
#include "testlib/testers/video/cvideo_card.h"
#include "tests/testlib/monitor/screen_fixture.h"

namespace hvxtest::screen_tests {
namespace {

using hvx::testsupport::Comment;
using hvx::testsupport::Completion;
using hvx::testsupport::Lines;
using hvx::testsupport::Status;

const std::string kName = "Video Card Test - Memory Test";

class VideoMemoryTest : public ScreenTest {
 public:
  VideoMemoryTest() {
    card->setEventSink(events);
    // Each hold notes the colour the whole picture holds (-1: not one colour).
    onHold = [this](screen::FullScreenSurface& surface, int32_t ms) {
      const QRgb first = surface.Image().pixel(0, 0);
      const QColor colour(first);
      const bool whole = !screen::FirstWrongPixel(surface.Image(), colour).has_value();
      shown.push_back(whole ? screen::GdiFromChannels(colour.red(), colour.green(), colour.blue()) : -1);
      holds.push_back(ms);
      sizes.push_back(surface.Image().size());
      if (duringHold) duringHold(surface);
    };
  }

  bool Run(int32_t count, std::vector<int32_t> colours, int32_t sleep = 500) {
    std::string name = kName;
    return card->TestMemory(name, count, colours, sleep);
  }

  std::shared_ptr<CVideoCard> card = std::make_shared<CVideoCard>("/nonexistent");
  std::function<void(screen::FullScreenSurface&)> duringHold;
  std::vector<int32_t> shown;
  std::vector<int32_t> holds;
  std::vector<QSize> sizes;
};

Lines Announced(const std::vector<int32_t>& colours) {
  Lines lines;
  for (int32_t colour : colours) lines.push_back(Status(kName, "Testing value: " + std::to_string(colour), "", 0));
  return lines;
}

TEST_F(VideoMemoryTest, RedGreenAndBlueShowInTurnAt1024x768) {
  EXPECT_TRUE(Run(3, {255, 65280, 16711680}));
  EXPECT_EQ(shown, (std::vector<int32_t>{255, 65280, 16711680}));
  EXPECT_EQ(holds, (std::vector<int32_t>{500, 500, 500}));
  EXPECT_EQ(sizes, (std::vector<QSize>(3, QSize(1024, 768))));
  Lines expected{Status(kName, "", "", 0)};
  for (const auto& line : Announced({255, 65280, 16711680})) expected.push_back(line);
  expected.push_back(Status(kName, "", "", 100));
  expected.push_back(Completion(kName, TESTRES_OK));
  EXPECT_EQ(events->lines(), expected);
  EXPECT_EQ(screen.hideCount(), 0);
  EXPECT_EQ(screen::FullScreenSurface::Showing(), nullptr);
}

// The count decides, not the array: only the first colours of a longer array show.
TEST_F(VideoMemoryTest, OnlyTheCountedColoursShow) {
  EXPECT_TRUE(Run(2, {255, 65280, 16711680}));
  EXPECT_EQ(shown, (std::vector<int32_t>{255, 65280}));
}

TEST_F(VideoMemoryTest, NoColoursOpenAndCloseThePassedTest) {
  for (int32_t count : {0, -5}) {
    events->clear();
    EXPECT_TRUE(Run(count, {}));
    EXPECT_EQ(events->lines(),
              (Lines{Status(kName, "", "", 0), Status(kName, "", "", 100), Completion(kName, TESTRES_OK)}));
  }
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(screen.hideCount(), 0);
}

// The first index the array lacks is a run-time error, after the colours it has were shown.
TEST_F(VideoMemoryTest, AnArrayShorterThanTheCountIsAnError) {
  EXPECT_FALSE(Run(3, {255, 65280}));
  EXPECT_EQ(shown, (std::vector<int32_t>{255, 65280}));
  Lines expected{Status(kName, "", "", 0)};
  for (const auto& line : Announced({255, 65280})) expected.push_back(line);
  expected.push_back(Completion(kName, TESTRES_ERROR));
  expected.push_back(Status(kName, "", "[CVideoCard.TestMemory] Error Code 9: Subscript out of range", -1));
  EXPECT_EQ(events->lines(), expected);
  EXPECT_EQ(screen.hideCount(), 0);
}

TEST_F(VideoMemoryTest, TheLargestNegativeCountOverflows) {
  EXPECT_FALSE(Run(INT32_MIN, {}));
  EXPECT_EQ(events->lines().back(), Status(kName, "", "[CVideoCard.TestMemory] Error Code 6: Overflow", -1));
}

// A fault put into the second colour's picture during its hold: the read-back finds it, the
// test fails at that colour and shows no more.
TEST_F(VideoMemoryTest, TheBandCheckCatchesACorruptedPicture) {
  int hold = 0;
  duringHold = [&](screen::FullScreenSurface& surface) {
    if (++hold != 2) return;
    // One row of the lower half loses its colour.
    for (int x = 0; x < surface.Image().width(); ++x) surface.Image().setPixel(x, 700, qRgb(0, 0, 0));
  };
  EXPECT_FALSE(Run(3, {255, 65280, 16711680}));
  EXPECT_EQ(holds.size(), 2u);
  const std::string failed = kName + " error. Testing value: 65280";
  Lines expected{Status(kName, "", "", 0)};
  for (const auto& line : Announced({255, 65280})) expected.push_back(line);
  expected.insert(expected.end(), {Status(kName, "", failed, -1), Comment(failed), Completion(kName, TESTRES_ERROR),
                                   Status(kName, "", "[CVideoCard.TestMemory] Error Code 0: The screen did not show the colour 65280 on every pixel", -1)});
  EXPECT_EQ(events->lines(), expected);
  EXPECT_EQ(screen.hideCount(), 0);
}

// The program's own picture is intact, but the screen shows something else (a display fault,
// or another window drawn over it behind the program's back): the read-back of the screen
// finds it.
TEST_F(VideoMemoryTest, ScreenReadBackCatchesAPictureChangedBehindTheProgramsBack) {
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "one pixel changed on the screen" : "screen as drawn");
    screen.onReadBack = [changed]() -> std::optional<hvx::platform::ScreenPicture> {
      auto picture = PictureOnScreen();
      if (picture && changed) picture->pixels[picture->pixels.size() / 2] ^= 0x000100;
      return picture;
    };
    EXPECT_EQ(screen::VideoMemoryTest(65280, 20), changed ? 0 : 1);
    const screen::ColourOutcome outcome = screen::ShowColour(65280, 20);
    EXPECT_TRUE(outcome.readBack);
    EXPECT_EQ(outcome.verdict, changed ? 0 : 1);
  }
  EXPECT_EQ(screen.hideCount(), 0);
}

// Where the screen cannot be checked, the colours still show and the test passes, and its
// lines say that the picture was shown but could not be checked, and why: the display cannot
// be read, or the window system does not confirm the picture is the topmost window. A screen
// not confirmed on top is never read back, so other windows on it cannot fail the display.
TEST_F(VideoMemoryTest, WhereTheScreenCannotBeCheckedTheLinesSaySoAndWhy) {
  struct Case {
    const char* what;
    bool readable;
    std::optional<bool> onTop;
    std::string why;
  };
  const Case cases[] = {
      {"a display that cannot be read", false, true, "this display does not let the program read the screen"},
      {"a window the manager keeps below others", true, false,
       "the window system did not confirm that it was shown above every other window"},
      {"a window system that cannot tell", true, std::nullopt,
       "the window system did not confirm that it was shown above every other window"},
  };
  // Only the holds of the colours count, not the waits for a window that never comes on top.
  pump.onWait([&](int32_t ms) {
    if (auto* surface = screen::FullScreenSurface::Showing(); surface != nullptr && ms == 500) onHold(*surface, ms);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    events->clear();
    shown.clear();
    int readBacks = 0;
    // What such a screen shows: the program's other windows, anything but the colour.
    screen.onReadBack = [&]() -> std::optional<hvx::platform::ScreenPicture> {
      ++readBacks;
      if (!c.readable) return std::nullopt;
      return hvx::platform::ScreenPicture{2, 1, {0x123456, 0x654321}};
    };
    screen.onWindowOnTop = [&](uint64_t) { return c.onTop; };
    EXPECT_TRUE(Run(2, {255, 65280}));
    EXPECT_EQ(shown, (std::vector<int32_t>{255, 65280}));
    Lines expected{Status(kName, "", "", 0)};
    for (const auto& line : Announced({255, 65280})) expected.push_back(line);
    expected.push_back(Comment(kName + " - the picture was shown but could not be checked: " + c.why));
    expected.push_back(Status(kName, "", "", 100));
    expected.push_back(Completion(kName, TESTRES_OK));
    EXPECT_EQ(events->lines(), expected);
    EXPECT_EQ(readBacks, c.readable ? 0 : 2);
    EXPECT_EQ(screen::ShowColour(255, 20).readBack, false);
  }
}

// The surface is on top once the window manager has stacked it: the colour is drawn only then,
// and the screen is read back and judged.
TEST_F(VideoMemoryTest, TheColourWaitsUntilTheWindowIsOnTop) {
  int questions = 0;
  screen.onWindowOnTop = [&](uint64_t) -> std::optional<bool> { return ++questions > 3; };
  std::vector<bool> colourDrawnWhileBelow;
  pump.onWait([&](int32_t ms) {
    auto* surface = screen::FullScreenSurface::Showing();
    if (surface == nullptr) return;
    if (ms != 500) {
      // Waiting for the window: nothing but black is drawn yet.
      colourDrawnWhileBelow.push_back(surface->Image().pixel(0, 0) != qRgb(0, 0, 0));
      return;
    }
    onHold(*surface, ms);
  });
  EXPECT_TRUE(Run(1, {255}));
  EXPECT_EQ(colourDrawnWhileBelow, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(shown, (std::vector<int32_t>{255}));
  EXPECT_EQ(events->lines().back(), Completion(kName, TESTRES_OK));
  for (const auto& line : events->lines()) EXPECT_EQ(line.find("could not be checked"), std::string::npos) << line;
}

TEST_F(VideoMemoryTest, AbortStopsAfterTheShowingColourAndStays) {
  duringHold = [&](screen::FullScreenSurface&) { card->AbortTest(); };
  EXPECT_TRUE(Run(3, {255, 65280, 16711680}));
  EXPECT_EQ(shown, (std::vector<int32_t>{255}));
  EXPECT_EQ(events->lines().back(), Completion(kName, TESTRES_ABORTED));
  EXPECT_EQ(screen.hideCount(), 0);
  // The flag is never cleared: a later test on the same tester stops after its first colour.
  duringHold = nullptr;
  events->clear();
  EXPECT_TRUE(Run(2, {16711680, 255}));
  EXPECT_EQ(shown, (std::vector<int32_t>{255, 16711680}));
  EXPECT_EQ(events->lines().back(), Completion(kName, TESTRES_ABORTED));
}

// Paused during the first colour: the test waits between colours, with the desktop and the
// cursor back, until it is resumed, then shows the rest.
TEST_F(VideoMemoryTest, PauseWaitsBetweenColoursUntilResumed) {
  duringHold = [&](screen::FullScreenSurface&) {
    if (shown.size() == 1) card->PauseTest();
  };
  int pauseTurns = 0;
  pump.onWait([&](int32_t ms) {
    if (auto* surface = screen::FullScreenSurface::Showing()) return onHold(*surface, ms);
    EXPECT_EQ(screen.hideCount(), 0);
    if (++pauseTurns == 4) card->ResumeTest();
  });
  EXPECT_TRUE(Run(3, {255, 65280, 16711680}));
  EXPECT_EQ(pauseTurns, 4);
  EXPECT_EQ(shown, (std::vector<int32_t>{255, 65280, 16711680}));
  EXPECT_EQ(events->lines().back(), Completion(kName, TESTRES_OK));
}

TEST_F(VideoMemoryTest, AbortWhilePausedEndsTheWait) {
  duringHold = [&](screen::FullScreenSurface&) { card->PauseTest(); };
  pump.onWait([&](int32_t ms) {
    if (auto* surface = screen::FullScreenSurface::Showing()) return onHold(*surface, ms);
    card->AbortTest();
  });
  EXPECT_TRUE(Run(3, {255, 65280, 16711680}));
  EXPECT_EQ(shown, (std::vector<int32_t>{255}));
  EXPECT_EQ(events->lines().back(), Completion(kName, TESTRES_ABORTED));
}

}  // namespace
}  // namespace hvxtest::screen_tests
