// The program's media player with the generated media: each video loads with its length and
// runs, each sound file loads with its length and plays where this machine has an audio
// output, and MIDI files play from a wave that timidity renders into a private folder that
// goes when the medium closes. On a machine without a sound device, PULSE_SERVER pointed at a
// PulseAudio server with a null sink lets the sounds play through to their end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "platform/media_player.h"
#include "platform/qt/qt_media_player.h"
#include "platform/qt/qt_message_pump.h"
#include "tests/support/command.h"

// Two leaks of Qt 6.4's own video path, outside our code: its FFmpeg plug-in keeps the option
// dictionary it opens a decoder with, and its video window keeps its backing store. They are
// known here by their allocating frames, so every other leak still fails the test; naming a
// frame that deep needs the full (slow) unwinder for allocations.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:avcodec_open2\nleak:QVideoWindow::event\n";
}

namespace {

namespace fs = std::filesystem;
using hvx::platform::kMediaCannotPlay;
using hvx::platform::kMediaOk;
using hvx::platform::qt::QtMediaPlayer;
using Clock = std::chrono::steady_clock;

class QtApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "data_media_files";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};
const auto* const g_application = ::testing::AddGlobalTestEnvironment(new QtApplication);

fs::path programFolder() {
  const char* bin = std::getenv("HVX_BIN_DIR");
  return bin != nullptr ? fs::path(bin) : fs::path();
}

// "left.wav" -> "left_wav": a file name as a test name.
std::string testName(std::string file) {
  for (char& c : file) {
    if (c == '.') c = '_';
  }
  return file;
}

// Plays the medium open under `alias` until its progress reaches 100 or `limit` passes.
int16_t playToEnd(QtMediaPlayer& player, const std::string& alias, std::chrono::milliseconds limit) {
  hvx::platform::qt::QtMessagePump pump;
  const auto start = Clock::now();
  int16_t percent = player.progressPercent(alias);
  while (percent < 100 && Clock::now() - start < limit) {
    pump.wait(50);
    percent = player.progressPercent(alias);
  }
  return percent;
}

// Temporary files of the player go into a folder of this test's own, to see what is left.
class MediaPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr) savedTmp_ = tmp;
    tmp_ = fs::temp_directory_path() / ("hvx-media-tmp-" + std::to_string(::getpid()));
    fs::create_directories(tmp_);
    // Without a sound server and without XDG_RUNTIME_DIR the sound client library keeps its
    // runtime folder ("pulse-PKdhtXMmr18n") in TMPDIR and links it from ~/.config/pulse: not
    // ours, and it would hide what the program leaves. It gets a runtime folder of its own.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr) savedRuntime_ = runtime;
    runtime_ = fs::temp_directory_path() / ("hvx-media-run-" + std::to_string(::getpid()));
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("TMPDIR", tmp_.c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, saved] : {std::pair{"TMPDIR", savedTmp_}, std::pair{"XDG_RUNTIME_DIR", savedRuntime_}}) {
      if (saved) {
        setenv(name, saved->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
    fs::remove_all(tmp_);
    fs::remove_all(runtime_);
  }
  // What is left in the temporary folder, with its folders' contents ("" when empty).
  std::string tempLeft() const {
    std::string left;
    for (const auto& entry : fs::recursive_directory_iterator(tmp_)) left += entry.path().string() + "\n";
    return left;
  }
  bool tempEmpty() const { return fs::is_empty(tmp_); }
  static std::string sound(const std::string& name) { return (programFolder() / "sound" / name).string(); }
  // MIDI plays only through timidity, which ./test.sh's set-up installs: without it the test
  // fails naming its package.
  static bool haveTimidity() { return !hvx::testsupport::requireTool("timidity", "timidity").empty(); }

  fs::path tmp_;
  fs::path runtime_;
  std::optional<std::string> savedTmp_;
  std::optional<std::string> savedRuntime_;
};

// ---- videos --------------------------------------------------------------------------------

class MediaVideos : public MediaPlayer, public ::testing::WithParamInterface<const char*> {};

TEST_P(MediaVideos, LoadWithTheirLengthAndRunInTheirWindow) {
  QtMediaPlayer player(10000);
  const std::string file = (programFolder() / "Video" / GetParam()).string();
  ASSERT_EQ(player.open(file, "video"), kMediaOk) << file;
  // Four seconds of picture, known as soon as the file has opened.
  EXPECT_NEAR(player.lengthMs("video"), 4000, 300);
  EXPECT_EQ(player.placeWindow("video", 40, 30, 320, 240), kMediaOk);
  ASSERT_EQ(player.play("video"), kMediaOk);
  // A video runs with or without a sound device; a moment of it is enough here.
  hvx::platform::qt::QtMessagePump pump;
  const auto start = Clock::now();
  while (player.positionMs("video") <= 0 && Clock::now() - start < std::chrono::seconds(30)) pump.wait(50);
  EXPECT_GT(player.positionMs("video"), 0);
  EXPECT_EQ(player.close("video"), kMediaOk);
  EXPECT_FALSE(player.isOpen("video"));
  // The video window goes with deleteLater(); let it go before the test ends.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

INSTANTIATE_TEST_SUITE_P(DataMedia, MediaVideos, ::testing::Values("halvex.avi", "halvex1.mpg", "halvex2.mpg"),
                         [](const auto& info) { return testName(info.param); });

// ---- sound files ----------------------------------------------------------------------------

class MediaSoundFiles : public MediaPlayer, public ::testing::WithParamInterface<const char*> {};

TEST_P(MediaSoundFiles, LoadWithTheirLengthAndPlayWhereThereIsAnOutput) {
  QtMediaPlayer player(10000);
  const std::string alias = std::string(GetParam()).ends_with(".mid") ? "midi" : "wav";
  if (alias == "midi" && !haveTimidity()) return;
  ASSERT_EQ(player.open(sound(GetParam()), alias), kMediaOk) << GetParam();
  EXPECT_GT(player.lengthMs(alias), 1500);
  EXPECT_LT(player.lengthMs(alias), 10000);
  EXPECT_EQ(player.progressPercent(alias), 0);
  if (player.audioOutputCount() == 0) {
    EXPECT_EQ(player.play(alias), kMediaCannotPlay);
    GTEST_SKIP() << "no audio output on this machine: " << GetParam() << " loaded, playback not tried";
  }
  ASSERT_EQ(player.play(alias), kMediaOk);
  EXPECT_EQ(playToEnd(player, alias, std::chrono::seconds(12)), 100);
}

INSTANTIATE_TEST_SUITE_P(DataMedia, MediaSoundFiles,
                         ::testing::Values("left.wav", "right.wav", "center.wav", "left.mid", "right.mid",
                                           "center.mid"),
                         [](const auto& info) { return testName(info.param); });

// ---- MIDI rendering ---------------------------------------------------------------------------

TEST_F(MediaPlayer, MidiPlaysFromARenderedWaveThatGoesWithTheMedium) {
  if (!haveTimidity()) return;
  QtMediaPlayer player(10000);
  ASSERT_EQ(player.open(sound("center.mid"), "midi"), kMediaOk);
  const std::string rendered = player.renderedFile("midi");
  ASSERT_FALSE(rendered.empty());
  const fs::path renderedPath(rendered);
  // In a folder of its own inside the temporary folder, not beside the MIDI file.
  EXPECT_EQ(renderedPath.parent_path().parent_path(), tmp_);
  ASSERT_TRUE(fs::is_regular_file(renderedPath));
  EXPECT_GT(fs::file_size(renderedPath), 44u);
  std::ifstream wave(renderedPath, std::ios::binary);
  char riff[12] = {};
  wave.read(riff, sizeof riff);
  EXPECT_EQ(std::string(riff, 4), "RIFF");
  EXPECT_EQ(std::string(riff + 8, 4), "WAVE");
  EXPECT_GT(player.lengthMs("midi"), 1500);
  // A wave file is no rendering: it plays as it is.
  ASSERT_EQ(player.open(sound("center.wav"), "wav"), kMediaOk);
  EXPECT_EQ(player.renderedFile("wav"), "");

  EXPECT_EQ(player.close("midi"), kMediaOk);
  EXPECT_FALSE(fs::exists(renderedPath));
  EXPECT_EQ(tempLeft(), "");
  // Opening again and closing everything clears it the same way.
  ASSERT_EQ(player.open(sound("left.mid"), "MIDI"), kMediaOk);
  EXPECT_FALSE(tempEmpty());
  EXPECT_EQ(player.closeAll(), kMediaOk);
  EXPECT_TRUE(tempEmpty());
}

TEST_F(MediaPlayer, MidiFailsCleanlyWithoutASynthesizerOrWithABrokenFile) {
  QtMediaPlayer player(5000);
  {
    // A PATH that holds no timidity.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tmp_.c_str());
    const int32_t result = player.open(sound("left.mid"), "midi");
    qputenv("PATH", path);
    EXPECT_EQ(result, kMediaCannotPlay);
    EXPECT_FALSE(player.isOpen("midi"));
    EXPECT_TRUE(tempEmpty());
  }
  const fs::path broken = fs::temp_directory_path() / ("hvx-broken-" + std::to_string(::getpid()) + ".mid");
  std::ofstream(broken) << "no music in here";
  const int32_t result = player.open(broken.string(), "midi");
  fs::remove(broken);
  EXPECT_EQ(result, kMediaCannotPlay);
  EXPECT_FALSE(player.isOpen("midi"));
  EXPECT_TRUE(tempEmpty());
}

}  // namespace
