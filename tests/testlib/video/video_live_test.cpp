// CVideoCard with the program's own Qt media player and message pump on this machine: a short
// uncompressed video written here plays in its window at the centre of the screen to its end,
// with its progress rising; a file that is no video fails and is closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <memory>
#include <string>

#include "platform/qt/qt_media_player.h"
#include "platform/qt/qt_seams.h"
#include "testlib/testers/video/cvideo_card.h"
#include "tests/support/avi_file.h"
#include "tests/support/event_log.h"
#include "tests/support/temp_folder.h"

namespace hvxtest {
namespace {

using hvx::testsupport::Avi;
using hvx::testsupport::Completion;

class LiveVideo : public ::testing::Test {
 protected:
  LiveVideo() { card->setEventSink(events); }

  bool Play(const std::string& file, const std::string& alias) {
    std::string name = "Live video", fileName = file, aliasName = alias;
    return card->TestVideoFile(name, fileName, aliasName, 352, 264, 320, 240);
  }

  hvx::testsupport::TempFolder folder{"hvx-video-live"};
  std::shared_ptr<CVideoCard> card = std::make_shared<CVideoCard>(folder.path());
  std::shared_ptr<hvx::testsupport::EventLog> events = std::make_shared<hvx::testsupport::EventLog>();
};

TEST_F(LiveVideo, AShortVideoPlaysToItsEnd) {
  std::ofstream(folder.path() + "/halvex.avi", std::ios::binary) << Avi(8);
  EXPECT_TRUE(Play("halvex.avi", "AVIVideo"));
  EXPECT_EQ(events->lines().back(), Completion("Live video", TESTRES_OK));
  // Followed while it played: a report below 100 before the end.
  int below = 0;
  for (const auto& line : events->starting("status|Live video|||")) below += line.substr(line.rfind('|') + 1) != "100";
  EXPECT_GT(below, 0);
  auto* player = dynamic_cast<hvx::platform::qt::QtMediaPlayer*>(&hvx::platform::mediaPlayer());
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(player->isOpen("AVIVideo"));
}

TEST_F(LiveVideo, AFileThatIsNoVideoFailsAndIsClosed) {
  std::ofstream(folder.path() + "/halvex1.mpg", std::ios::binary) << "not a video at all";
  EXPECT_FALSE(Play("halvex1.mpg", "mpeg"));
  EXPECT_EQ(events->lines().back(), Completion("Live video", TESTRES_ERROR));
  auto* player = dynamic_cast<hvx::platform::qt::QtMediaPlayer*>(&hvx::platform::mediaPlayer());
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(player->isOpen("mpeg"));
}

}  // namespace
}  // namespace hvxtest
