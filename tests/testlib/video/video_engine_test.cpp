// The video-card tester driven by the engine: a memory test of three colours, one of none, and
// a video file played through the fake media player at the centre of a 1024 x 768 screen.
#include <gtest/gtest.h>

#include <memory>

#include "platform/fakes/fake_media_player.h"
#include "testlib/engine/test_main.h"
#include "testlib/testers/monitor/gdi_colour.h"
#include "testlib/testers/video/cvideo_card.h"
#include "tests/support/temp_folder.h"
#include "tests/testlib/monitor/screen_fixture.h"

namespace hvxtest::screen_tests {
namespace {

using hvx::testsupport::Completion;
using hvx::testsupport::Lines;
using hvx::testsupport::Overall;
using hvx::testsupport::Status;

class VideoEngineTest : public ScreenTest {
 public:
  VideoEngineTest() : playerScope_(player) {
    // Clearing the singleton first drops makers left by other tests. The destructor clears it
    // again because this maker captures this and would dangle once the fixture is gone.
    TesterFactory::instance().reset();
    // The library's tester, playing from this test's video folder.
    TesterFactory::instance().setVideoCardMaker([this] { return std::make_shared<CVideoCard>(folder.path()); });
    engine = CTestMain::Create();
    engine->EventSink(events.get());
    onHold = [this](screen::FullScreenSurface& surface, int32_t) {
      // The bottom-right pixel of the 1024 x 768 surface is turned back into the colour integer
      // the test passed in, so shown lists the colours in the order they were held.
      const QRgb pixel = surface.Image().pixel(1023, 767);
      shown.push_back(screen::GdiFromChannels(qRed(pixel), qGreen(pixel), qBlue(pixel)));
    };
  }
  ~VideoEngineTest() override { TesterFactory::instance().reset(); }

  hvx::testsupport::TempFolder folder{"hvx-video"};
  hvx::platform::fakes::FakeMediaPlayer player;
  std::shared_ptr<CTestMain> engine;
  std::vector<int32_t> shown;

 private:
  hvx::platform::fakes::ScopedMediaPlayer playerScope_;
};

TEST_F(VideoEngineTest, TheInstalledMakerGivesTheVideoCardTester) {
  // A local factory, not the singleton the fixture set up, so only InstallVideoCardTester decides
  // what CreateVideoCard returns and which folder it uses.
  TesterFactory fresh;
  InstallVideoCardTester(fresh);
  auto tester = fresh.CreateVideoCard();
  ASSERT_NE(tester, nullptr);
  auto* card = dynamic_cast<CVideoCard*>(tester.get());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->VideoFolder(), DefaultVideoFolder());
}

TEST_F(VideoEngineTest, AMemoryTestShowsEachColour) {
  engine->AddVideoMemoryTest(1, TEST_VIDEO_MEMORY, 3, {255, 65280, 16711680}, 500);
  engine->ExecuteTests();
  // 255, 65280 and 16711680 are each held once, in the order given.
  EXPECT_EQ(shown, (std::vector<int32_t>{255, 65280, 16711680}));
  const std::string name = "Video Card Test - Memory Test";
  EXPECT_EQ(events->lines(), (Lines{Status(name, "", "", 100), Completion(name, TESTRES_OK), Overall(100)}));
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_OK);
  EXPECT_EQ(screen.hideCount(), 0);
}

TEST_F(VideoEngineTest, AMemoryTestOfNoColoursPasses) {
  engine->AddVideoMemoryTest(1, TEST_VIDEO_MEMORY, 0, {}, 500);
  engine->ExecuteTests();
  // With no colours onHold never runs, yet the result is still OK.
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_OK);
}

TEST_F(VideoEngineTest, TheAviFilePlaysAtTheCentreOfTheScreen) {
  const std::string path = folder.path() + "/halvex.avi";
  hvx::testsupport::WriteFile(path, "RIFF");
  // The fake reports length 3000 and positions 0 to 3000 in steps of 1000, so progress runs 0, 33,
  // 67, 100.
  player.addMedium(path, {3000, {0, 1000, 2000, 3000}});
  engine->AddVideoFileTest(TEST_VIDEO_FILE_AVI);
  engine->ExecuteTests();
  // A 320 x 240 window centred on 1024 x 768 starts at (1024 - 320) / 2 = 352 and (768 - 240) / 2
  // = 264.
  EXPECT_EQ(player.commands(),
            (std::vector<std::string>{"stop all", "close all", "open " + path + " alias AVIVideo",
                                      "put AVIVideo window at 352 264 320 240", "play AVIVideo", "stop all",
                                      "close all"}));
  const std::string name = "Video Card Test - AVI File";
  // Progress 33 and 67 rise by at least 20 each time; the closing 100s are relayed once.
  EXPECT_EQ(events->lines(), (Lines{Status(name, "", "", 33), Status(name, "", "", 67), Status(name, "", "", 100),
                                    Completion(name, TESTRES_OK), Overall(100)}));
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_OK);
}

TEST_F(VideoEngineTest, AMissingMpegFileIsAnErrorForTheClient) {
  engine->AddVideoFileTest(TEST_VIDEO_FILE_MPEG2);
  engine->ExecuteTests();
  const std::string name = "Video Card Test - MPEG2 File";
  // The message holds this test's own folder path, so the expected text is built at run time.
  const std::string text =
      "[CVideoCard.TestVideoFile] Error Code 0: The video file " + folder.path() + "/halvex2.mpg was not found";
  EXPECT_EQ(events->lines(), (Lines{Status(name, "", text, -1),
                                    Completion(name, TESTRES_ERROR), Overall(100)}));
  // The first two commands are the stop and close sent before every open.
  EXPECT_EQ(player.commands()[2], "open  alias mpeg");  // no such file: nothing to open
  EXPECT_EQ(player.commands().back(), "close all");
}

}  // namespace
}  // namespace hvxtest::screen_tests
