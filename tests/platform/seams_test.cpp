/*
 * Exercises the replaceable platform seams (message pump, user interface, screen and media
 * player), first through their headless defaults and then through the scripted and recording fakes
 * that tests install in their place. Scoped installers such as ScopedMessagePump, ScopedUi and
 * ScopedScreen put a fake behind the process-wide accessor for one block, and the default returns
 * when they leave scope. Each test drives either the accessor or the fake directly. It then checks
 * both the answers and what the fake recorded: pump and wait counts, message boxes shown, or media
 * commands sent.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/fakes/fake_media_player.h"
#include "platform/fakes/fake_screen.h"
#include "platform/fakes/recording_ui.h"
#include "platform/fakes/scripted_message_pump.h"
#include "tests/platform/box_defaults.h"

using namespace hvx::platform;
using namespace hvx::platform::fakes;

namespace {

// A media player whose length and position the test sets directly.
class FixedPlayer : public FakeMediaPlayer {
 public:
  // Both values are returned as they are for any alias, so progressPercent works on exactly the
  // numbers each case sets.
  double length = 0;
  double position = 0;
  double lengthMs(const std::string&) override { return length; }
  double positionMs(const std::string&) override { return position; }
};

// Traced: 125 of 1000 is 12.5 and goes to the even 12, while 375 of 1000 is 37.5 and goes to the
// even 38. 3 of 7 is 42.86 and rounds to 43. A zero length gives 100, and so does a value that
// rounds to 100 before the position reaches the length.
TEST(MediaProgressPercent, FollowsTheRoundingAndEndRules) {
  const struct {
    double length, position;
    int16_t percent;
  } cases[] = {
      {0, 0, 100},           // nothing open, or length unknown
      {0, 500, 100},
      {1000, 0, 0},
      {1000, 125, 12},       // 12.5 rounds to the even 12
      {1000, 375, 38},       // 37.5 rounds to the even 38
      {1000, 994, 99},
      {1000, 996, 100},      // rounds up to 100 before the end
      {3000, 2999.6, 100},   // whole milliseconds equal: at the end
      {200000, 199999, 100}, // 99.9995 rounds to 100 in single precision
      {7, 3, 43},
  };
  for (const auto& c : cases) {
    FixedPlayer player;
    player.length = c.length;
    player.position = c.position;
    EXPECT_EQ(player.progressPercent("wav"), c.percent) << c.position << " of " << c.length;
  }
}

// Trace: the first processEvents runs the two queued actions but not the one posted while it runs.
// wait(250) is the second pump and runs that posted action. The second processEvents is the third
// pump and so reaches the action scheduled at 3. A wait counts as a pump but not as a process
// call, hence 3 pumps and 2 processes.
TEST(ScriptedMessagePump, RunsQueuedAndScheduledActionsAtTheirPump) {
  ScriptedMessagePump pump;
  std::vector<std::string> order;
  pump.post([&] { order.push_back("first"); });
  pump.post([&] {
    order.push_back("second");
    pump.post([&] { order.push_back("posted while pumping"); });
  });
  pump.at(3, [&] { order.push_back("at 3"); });
  int everyPump = 0;
  pump.onEveryPump([&] { ++everyPump; });
  int32_t waited = 0;
  pump.onWait([&](int32_t ms) { waited += ms; });

  // The fake serves messagePump() only while this guard lives; the actions above were queued on
  // the fake directly before it was installed.
  const ScopedMessagePump installed(pump);
  messagePump().processEvents();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  messagePump().wait(250);
  EXPECT_EQ(order.back(), "posted while pumping");
  messagePump().processEvents();
  EXPECT_EQ(order.back(), "at 3");
  EXPECT_TRUE(pump.idle());
  EXPECT_EQ(pump.pumpCount(), 3);
  EXPECT_EQ(pump.processCount(), 2);
  EXPECT_EQ(pump.waits(), std::vector<int32_t>{250});
  EXPECT_EQ(waited, 250);
  EXPECT_EQ(everyPump, 3);
}

// With nothing installed, the accessors give headless defaults: Yes to an ordinary question, a
// 1024-pixel-wide screen, and a media player that cannot play and has no audio outputs.
TEST(DefaultSeams, HeadlessStandInsUntilOthersAreInstalled) {
  // The default pump really waits, without a window system.
  const auto start = std::chrono::steady_clock::now();
  messagePump().wait(30);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  messagePump().processEvents();

  EXPECT_EQ(ui().messageBox("", "headless", MessageIcon::kExclamation, MessageButtons::kYesNo), MessageResult::kYes);
  // Nobody to answer a question that removes: nothing is removed.
  EXPECT_EQ(ui().messageBox("", "headless", MessageIcon::kNone, MessageButtons::kYesNo, YesDoes::kRemove),
            MessageResult::kNo);
  EXPECT_EQ(screen().widthPixels(), 1024);
  EXPECT_EQ(mediaPlayer().open("/no/such.wav", "wav"), kMediaCannotPlay);
  EXPECT_EQ(mediaPlayer().progressPercent("wav"), 100);
  EXPECT_EQ(mediaPlayer().audioOutputCount(), 0);

  // Leaving the inner block destroys the guard and brings the default screen back, as the last
  // check shows.
  FakeScreen fake(800, 600, 16);
  {
    const ScopedScreen installed(fake);
    EXPECT_EQ(screen().widthPixels(), 800);
    EXPECT_EQ(screen().colourDepth(), 16);
  }
  EXPECT_EQ(screen().widthPixels(), 1024);
}

TEST(DefaultSeams, ABoxOpensOnItsFirstButtonButARemovingQuestionOnNo) {
  RecordingUi recorder;
  const ScopedUi installed(recorder);
  for (const hvx::testsupport::BoxDefault& c : hvx::testsupport::kBoxDefaults) {
    // Packs both enums into one number so a failure names its case: the buttons in the tens, the
    // meaning of Yes in the units.
    SCOPED_TRACE(static_cast<int>(c.buttons) * 10 + static_cast<int>(c.yes));
    EXPECT_EQ(defaultAnswer(c.buttons, c.yes), c.opensOn);
    // The box a user interface is given opens on that answer, whoever asks.
    EXPECT_EQ(ui().messageBox("", "?", MessageIcon::kNone, c.buttons, c.yes), c.opensOn);
    EXPECT_EQ(recorder.messageBoxes().back().opensOn, c.opensOn);
  }
}

// A window that closes itself once the pump has run a few times, as a test window does when
// its user finishes.
class SelfClosingWindow : public IModalWindow {
 public:
  explicit SelfClosingWindow(ScriptedMessagePump& pump) : pump_(pump) {}
  void open() override {
    open_ = true;
    // The close is scheduled three pumps after the current count, so a window opened at count 0
    // closes during the third pump.
    pump_.at(pump_.pumpCount() + 3, [this] { open_ = false; });
  }
  bool isOpen() const override { return open_; }

 private:
  ScriptedMessagePump& pump_;
  bool open_ = false;
};

TEST(DefaultSeams, ModalWindowIsWaitedForThroughThePump) {
  ScriptedMessagePump pump;
  const ScopedMessagePump installed(pump);
  SelfClosingWindow window(pump);
  // The default user interface keeps pumping the installed pump until the window reports closed,
  // which takes exactly three pumps here.
  ui().showModal(window);
  EXPECT_FALSE(window.isOpen());
  EXPECT_EQ(pump.pumpCount(), 3);
}

TEST(RecordingUi, RecordsBoxesAndAnswersAsScripted) {
  RecordingUi recorder;
  const ScopedUi installed(recorder);
  // Only the next box gets the scripted No; the OK box after it falls back to its own default
  // answer.
  recorder.answerNext(MessageResult::kNo);
  EXPECT_EQ(ui().messageBox("Title", "Sure?", MessageIcon::kQuestion, MessageButtons::kYesNo), MessageResult::kNo);
  EXPECT_EQ(ui().messageBox("", "fail free memory", MessageIcon::kNone, MessageButtons::kOk), MessageResult::kOk);
  ASSERT_EQ(recorder.messageBoxes().size(), 2u);
  EXPECT_EQ(recorder.messageBoxes()[0].text, "Sure?");
  EXPECT_EQ(recorder.messageBoxes()[0].icon, MessageIcon::kQuestion);
  EXPECT_EQ(recorder.messageBoxes()[1].title, "");
  EXPECT_EQ(recorder.messageBoxes()[1].buttons, MessageButtons::kOk);

  ScriptedMessagePump pump;
  SelfClosingWindow closes(pump);
  // The recorder does not pump by itself. This hook does, driving the fake pump until the window
  // closes, so leftOpen stays 0.
  recorder.onShowModal([&](IModalWindow& window) {
    while (window.isOpen()) pump.processEvents();
  });
  ui().showModal(closes);
  EXPECT_EQ(recorder.modalShows(), 1);
  EXPECT_EQ(recorder.leftOpen(), 0);
}

TEST(FakeMediaPlayer, RecordsCommandsAndStepsThroughPositions) {
  FakeMediaPlayer player;
  // The medium is 2000 long with three positions. Each progressPercent call while it plays moves
  // to the next position, giving 0, 25 and 100, and then stays on the last.
  player.addMedium("/sound/left.wav", {2000, {0, 500, 2000}});
  // A failed open and a play with nothing open are still recorded in commands(), as the list at
  // the end shows.
  EXPECT_EQ(player.open("/sound/missing.wav", "wav"), kMediaFileNotFound);
  EXPECT_EQ(player.play("wav"), kMediaNotOpen);
  EXPECT_EQ(player.open("/sound/left.wav", "wav"), kMediaOk);
  EXPECT_EQ(player.placeWindow("wav", 480, 280, 320, 240), kMediaOk);
  EXPECT_EQ(player.play("wav"), kMediaOk);
  EXPECT_EQ(player.progressPercent("wav"), 0);
  EXPECT_EQ(player.progressPercent("wav"), 25);
  EXPECT_EQ(player.progressPercent("wav"), 100);
  EXPECT_EQ(player.progressPercent("wav"), 100);
  player.tone(440, 100);
  EXPECT_EQ(player.closeAll(), kMediaOk);
  EXPECT_FALSE(player.isOpen("wav"));
  // After closeAll nothing is open, so progress again reads as the finished 100.
  EXPECT_EQ(player.progressPercent("wav"), 100);
  EXPECT_EQ(player.commands(),
            (std::vector<std::string>{"open /sound/missing.wav alias wav", "play wav", "open /sound/left.wav alias wav",
                                      "put wav window at 480 280 320 240", "play wav", "tone 440 100", "close all"}));
  EXPECT_EQ(player.tones(), std::vector<int32_t>{440});
}

TEST(FakeScreen, CountsCursorHidesAndColours) {
  FakeScreen screen;
  // Two hides in a row count once: hideCount counts changes to hidden, not calls.
  screen.setCursorVisible(false);
  screen.setCursorVisible(false);
  screen.setCursorVisible(true);
  EXPECT_EQ(screen.hideCount(), 1);
  screen.showSolidColour(0x0000FF);
  screen.showSolidColour(0x00FF00);
  EXPECT_EQ(screen.colourOnScreen(), 0x00FF00u);
  // colourOnScreen is empty after removal, while coloursShown keeps every colour shown, in order.
  screen.removeSolidColour();
  EXPECT_FALSE(screen.colourOnScreen());
  EXPECT_EQ(screen.coloursShown(), (std::vector<uint32_t>{0x0000FF, 0x00FF00}));
}

}  // namespace
