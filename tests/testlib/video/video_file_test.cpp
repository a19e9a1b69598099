// The video-card tester's file test with the fake media player: the player's commands and the
// window's place, the progress until the end, a file that cannot be played, pause, abort and
// a run-time error, the media closed on every way out.
#include <gtest/gtest.h>

#include <memory>

#include "platform/fakes/fake_media_player.h"
#include "runtime/error.h"
#include "testlib/testers/video/cvideo_card.h"
#include "tests/support/temp_folder.h"
#include "tests/testlib/monitor/screen_fixture.h"

namespace hvxtest::screen_tests {
namespace {

using hvx::testsupport::Completion;
using hvx::testsupport::Lines;
using hvx::testsupport::Status;

const std::string kName = "Video Card Test - AVI File";

class VideoFileTest : public ScreenTest {
 public:
  VideoFileTest() : playerScope_(player) { card->setEventSink(events); }

  // A video file on disk that the fake player plays with the given length and positions.
  std::string AddVideo(const std::string& name, double lengthMs, std::vector<double> positions,
                       int32_t playResult = hvx::platform::kMediaOk) {
    const std::string path = folder.path() + "/" + name;
    hvx::testsupport::WriteFile(path, "RIFF");
    player.addMedium(path, {lengthMs, std::move(positions), playResult});
    return path;
  }
  bool Play(std::string file, std::string alias = "AVIVideo") {
    std::string name = kName;
    return card->TestVideoFile(name, file, alias, 352, 264, 320, 240);
  }

  hvx::testsupport::TempFolder folder{"hvx-video"};
  hvx::platform::fakes::FakeMediaPlayer player;
  std::shared_ptr<CVideoCard> card = std::make_shared<CVideoCard>(folder.path());

 private:
  hvx::platform::fakes::ScopedMediaPlayer playerScope_;
};

TEST_F(VideoFileTest, PlaysInItsWindowToTheEnd) {
  const std::string path = AddVideo("halvex.avi", 4000, {0, 1000, 2500, 4000});
  EXPECT_TRUE(Play("halvex.avi"));
  EXPECT_EQ(events->lines(), (Lines{Status(kName, "Testing value: halvex.avi", "", 0), Status(kName, "", "", 0),
                                    Status(kName, "", "", 25), Status(kName, "", "", 62), Status(kName, "", "", 100),
                                    Status(kName, "", "", 100), Completion(kName, TESTRES_OK)}));
  EXPECT_EQ(player.commands(),
            (std::vector<std::string>{"stop all", "close all", "open " + path + " alias AVIVideo",
                                      "put AVIVideo window at 352 264 320 240", "play AVIVideo", "stop all",
                                      "close all"}));
  // Between two progress queries the event loop runs a while: no spinning.
  EXPECT_EQ(pump.waits(), (std::vector<int32_t>{100, 100, 100, 100}));
  EXPECT_FALSE(player.isOpen("AVIVideo"));
}

TEST_F(VideoFileTest, TheVideoFolderIsBesideTheLibrary) {
  const std::string folderPath = DefaultVideoFolder();
  ASSERT_GE(folderPath.size(), 6u);
  EXPECT_EQ(folderPath.substr(folderPath.size() - 6), "/Video");
  EXPECT_EQ(CVideoCard().VideoFolder(), folderPath);
}

// Not in the folder: the play command fails, the error has no run-time error behind it.
TEST_F(VideoFileTest, AFileThatIsNotThereFails) {
  EXPECT_FALSE(Play("halvex2.mpg", "mpeg"));
  EXPECT_EQ(events->lines(), (Lines{Status(kName, "Testing value: halvex2.mpg", "", 0),
                                    Status(kName, "",
                                           "[CVideoCard.TestVideoFile] Error Code 0: The video file " + folder.path() +
                                               "/halvex2.mpg was not found",
                                           -1),
                                    Completion(kName, TESTRES_ERROR)}));
  EXPECT_EQ(player.commands().back(), "close all");
}

TEST_F(VideoFileTest, AVideoThatDoesNotPlayIsClosed) {
  AddVideo("halvex1.mpg", 4000, {0}, hvx::platform::kMediaCannotPlay);
  EXPECT_FALSE(Play("halvex1.mpg", "mpeg"));
  EXPECT_EQ(events->lines().back(), Completion(kName, TESTRES_ERROR));
  EXPECT_FALSE(player.isOpen("mpeg"));
}

// A run-time error while the video plays ends the test in the error path and leaves no
// medium open behind it.
TEST_F(VideoFileTest, ARunTimeErrorClosesTheMedium) {
  AddVideo("halvex.avi", 4000, {0, 1000, 2000});
  pump.onWait([](int32_t) { throw hvx::RuntimeError(hvx::kErrOverflow); });
  EXPECT_FALSE(Play("halvex.avi"));
  EXPECT_EQ(events->lines(), (Lines{Status(kName, "Testing value: halvex.avi", "", 0), Status(kName, "", "", 0),
                                    Status(kName, "", "[CVideoCard.TestVideoFile] Error Code 6: Overflow", -1),
                                    Completion(kName, TESTRES_ERROR)}));
  EXPECT_FALSE(player.isOpen("AVIVideo"));
  EXPECT_EQ(player.commands().back(), "close all");
}

TEST_F(VideoFileTest, AbortStopsFollowingAndClosesTheVideo) {
  AddVideo("halvex.avi", 4000, {0, 1000, 2000, 3000});
  pump.at(2, [&] { card->AbortTest(); });
  EXPECT_TRUE(Play("halvex.avi"));
  EXPECT_EQ(events->lines(), (Lines{Status(kName, "Testing value: halvex.avi", "", 0), Status(kName, "", "", 0),
                                    Status(kName, "", "", 25), Status(kName, "", "", 100),
                                    Completion(kName, TESTRES_ABORTED)}));
  EXPECT_FALSE(player.isOpen("AVIVideo"));
  // The flag stays: the next file stops after its first progress report.
  events->clear();
  EXPECT_TRUE(Play("halvex.avi"));
  EXPECT_EQ(events->starting("status|" + kName + "||"),
            (Lines{Status(kName, "", "", 0), Status(kName, "", "", 100)}));
}

// Aborted while paused: the wait ends, one more progress report follows, then the close and
// TESTRES_ABORTED. The video went on playing during the pause.
TEST_F(VideoFileTest, AbortedWhilePausedReportsOnceMore) {
  AddVideo("halvex.avi", 4000, {0, 1000, 2000, 3000});
  pump.at(1, [&] { card->PauseTest(); });
  pump.at(3, [&] { card->AbortTest(); });
  EXPECT_TRUE(Play("halvex.avi"));
  EXPECT_EQ(events->lines(), (Lines{Status(kName, "Testing value: halvex.avi", "", 0), Status(kName, "", "", 0),
                                    Status(kName, "", "", 25), Status(kName, "", "", 100),
                                    Completion(kName, TESTRES_ABORTED)}));
  // The poll's wait, two turns of the pause wait, the next round's poll.
  EXPECT_EQ(pump.waits(), (std::vector<int32_t>{100, 50, 50, 100}));
}

TEST_F(VideoFileTest, PauseHoldsTheReportsUntilResumed) {
  AddVideo("halvex.avi", 2000, {0, 2000});
  card->CreateLog(true);
  pump.at(1, [&] { card->PauseTest(); });
  pump.at(4, [&] { card->ResumeTest(); });
  EXPECT_TRUE(Play("halvex.avi"));
  EXPECT_EQ(events->lines(), (Lines{Status(kName, "Testing value: halvex.avi", "", 0), Status(kName, "", "", 0),
                                    Status(kName, "", "", 100), Status(kName, "", "", 100),
                                    Completion(kName, TESTRES_OK)}));
  EXPECT_EQ(pump.waits(), (std::vector<int32_t>{100, 50, 50, 50, 100}));
}

}  // namespace
}  // namespace hvxtest::screen_tests
