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
#include "tests/support/event_log.h"
#include "tests/support/temp_folder.h"

namespace hvxtest {
namespace {

using hvx::testsupport::Completion;

std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string le16(uint16_t v) { return {char(v), char(v >> 8)}; }
std::string Chunk(const std::string& id, const std::string& data) {
  return id + le32(data.size()) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}
std::string List(const std::string& type, const std::string& data) { return Chunk("LIST", type + data); }

// An uncompressed 24-bit video of `frames` frames of 32 x 24 pixels at 10 frames a second,
// each frame one colour a little brighter than the one before.
std::string Avi(int frames) {
  const uint32_t width = 32, height = 24, fps = 10, frameBytes = width * 3 * height;
  const std::string avih = le32(1000000 / fps) + le32(frameBytes * fps) + le32(0) + le32(0x10) + le32(frames) +
                           le32(0) + le32(1) + le32(frameBytes) + le32(width) + le32(height) + std::string(16, '\0');
  const std::string strh = std::string("vids") + "DIB " + le32(0) + le16(0) + le16(0) + le32(0) + le32(1) +
                           le32(fps) + le32(0) + le32(frames) + le32(frameBytes) + le32(0xFFFFFFFF) + le32(0) +
                           le16(0) + le16(0) + le16(width) + le16(height);
  const std::string strf = le32(40) + le32(width) + le32(height) + le16(1) + le16(24) + le32(0) + le32(frameBytes) +
                           le32(0) + le32(0) + le32(0) + le32(0);
  std::string movi;
  std::string index;
  for (int f = 0; f < frames; ++f) {
    const std::string pixel{char(40 + 20 * f), char(60), char(200 - 10 * f)};
    std::string frame;
    for (uint32_t i = 0; i < width * height; ++i) frame += pixel;
    index += std::string("00db") + le32(0x10) + le32(4 + movi.size()) + le32(frameBytes);
    movi += Chunk("00db", frame);
  }
  const std::string hdrl = List("hdrl", Chunk("avih", avih) + List("strl", Chunk("strh", strh) + Chunk("strf", strf)));
  return Chunk("RIFF", "AVI " + hdrl + List("movi", movi) + Chunk("idx1", index));
}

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
