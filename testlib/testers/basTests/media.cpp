#include <filesystem>

#include "platform/media_player.h"
#include "testlib/testers/basTests/bas_tests.h"

namespace hvxtest::basTests {

int32_t CloseAllMedia() {
  auto& player = hvx::platform::mediaPlayer();
  player.stopAll();
  return player.closeAll();
}

std::string WhyMediaDoesNotPlay(const std::string& filePath, const std::string& what) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(filePath, error)) return "The " + what + " " + filePath + " was not found";
  return "No device could play the " + what + " " + filePath;
}

std::string GetShortFileName(const std::string& path) {
  // Linux paths have no short form: an existing path is its own, a missing one has none.
  std::error_code error;
  if (path.empty() || !std::filesystem::exists(path, error)) return "";
  return path;
}

int32_t PlayMediaFile(const std::string& filePath, const std::string& alias, int32_t x, int32_t y, int32_t width,
                      int32_t height) {
  CloseAllMedia();
  auto& player = hvx::platform::mediaPlayer();
  // A failed open shows in the play command's result.
  player.open(GetShortFileName(filePath), alias);
  if (x != 0 || y != 0 || width != 0 || height != 0) player.placeWindow(alias, x, y, width, height);
  return player.play(alias);
}

int16_t GetMediaProgressPercent(const std::string& alias) { return hvx::platform::mediaPlayer().progressPercent(alias); }

}  // namespace hvxtest::basTests
