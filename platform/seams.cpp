// The process-wide seams and the defaults that stand in until a window system installs its own.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "platform/media_player.h"
#include "platform/message_pump.h"
#include "platform/screen.h"
#include "platform/ui.h"
#include "runtime/numeric.h"

namespace hvx::platform {
namespace {

// There is nothing to process; wait sleeps the calling thread, so a zero or negative time returns
// at once, and waitHoldingInput is the same sleep.
class HeadlessPump final : public IMessagePump {
 public:
  void processEvents() override {}
  void wait(int32_t milliseconds) override {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  void waitHoldingInput(int32_t milliseconds) override { wait(milliseconds); }
};

class HeadlessUi final : public IUi {
 public:
  // Opens the window and polls isOpen() every 10 ms through whichever pump is installed, returning
  // only once the window has closed itself.
  void showModal(IModalWindow& window) override {
    window.open();
    while (window.isOpen()) messagePump().wait(10);
  }

 protected:
  // The answer is box.opensOn, which messageBox sets to defaultAnswer(buttons, yes), so a Yes that
  // removes is never the answer given here.
  MessageResult showMessageBox(const MessageBoxRequest& box) override {
    std::fprintf(stderr, "%s: %s\n", box.title.empty() ? kProductName : box.title.c_str(), box.text.c_str());
    return box.opensOn;
  }
};

// readBack() and windowOnTop() keep the base's nullopt, so nothing is ever read back from this
// screen.
class HeadlessScreen final : public IScreen {
 public:
  int32_t widthPixels() const override { return 1024; }
  int32_t heightPixels() const override { return 768; }
  int32_t colourDepth() const override { return 32; }
  void setCursorVisible(bool) override {}
  void showSolidColour(uint32_t) override {}
  void removeSolidColour() override {}
};

class SilentMediaPlayer final : public IMediaPlayer {
 public:
  // open() refuses every file, so no alias is ever open and each call on one alias answers
  // kMediaNotOpen; with zero audio outputs, soundOutputPresent() is false.
  int32_t open(const std::string&, const std::string&) override { return kMediaCannotPlay; }
  int32_t placeWindow(const std::string&, int32_t, int32_t, int32_t, int32_t) override { return kMediaNotOpen; }
  int32_t play(const std::string&) override { return kMediaNotOpen; }
  int32_t stop(const std::string&) override { return kMediaNotOpen; }
  int32_t close(const std::string&) override { return kMediaNotOpen; }
  int32_t stopAll() override { return kMediaOk; }
  int32_t closeAll() override { return kMediaOk; }
  double lengthMs(const std::string&) override { return 0; }
  double positionMs(const std::string&) override { return 0; }
  bool videoShown(const std::string&) override { return false; }
  int32_t audioOutputCount() override { return 0; }
  // A tone still takes durationMs, waited out through the installed pump.
  void tone(int32_t, int32_t durationMs) override { messagePump().wait(durationMs); }
};

// Holds an installed interface, which it does not own, or falls back to its own default;
// set(nullptr) returns to the default. The release on set and the acquire on get make an object
// built before it was set fully visible to any thread that gets it. The caller keeps the
// replacement alive while it is installed.
template <typename Interface, typename Default>
class Slot {
 public:
  Interface& get() {
    Interface* current = replacement_.load(std::memory_order_acquire);
    return current != nullptr ? *current : fallback_;
  }
  void set(Interface* replacement) { replacement_.store(replacement, std::memory_order_release); }

 private:
  std::atomic<Interface*> replacement_{nullptr};
  Default fallback_;
};

// Each slot is a function-local static, built on first use with thread-safe initialisation, so a
// seam used during another file's static initialisation still finds its slot.
Slot<IMessagePump, HeadlessPump>& pumpSlot() {
  static Slot<IMessagePump, HeadlessPump> slot;
  return slot;
}
Slot<IUi, HeadlessUi>& uiSlot() {
  static Slot<IUi, HeadlessUi> slot;
  return slot;
}
Slot<IScreen, HeadlessScreen>& screenSlot() {
  static Slot<IScreen, HeadlessScreen> slot;
  return slot;
}
Slot<IMediaPlayer, SilentMediaPlayer>& playerSlot() {
  static Slot<IMediaPlayer, SilentMediaPlayer> slot;
  return slot;
}

}  // namespace

void IMessagePump::waitHoldingInput(int32_t milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

IMessagePump& messagePump() { return pumpSlot().get(); }
void setMessagePump(IMessagePump* replacement) { pumpSlot().set(replacement); }
IUi& ui() { return uiSlot().get(); }
void setUi(IUi* replacement) { uiSlot().set(replacement); }
IScreen& screen() { return screenSlot().get(); }
void setScreen(IScreen* replacement) { screenSlot().set(replacement); }
IMediaPlayer& mediaPlayer() { return playerSlot().get(); }
void setMediaPlayer(IMediaPlayer* replacement) { playerSlot().set(replacement); }
bool soundOutputPresent() { return mediaPlayer().audioOutputCount() > 0; }
std::optional<std::string> soundTestRefusal(bool outputPresent) {
  if (outputPresent) return std::nullopt;
  return std::string(kNoSoundOutputText);
}

// Gives the first button of each style, but No where Yes removes; the last return covers a value
// outside the enum, so MessageButtons(9) gives kOk.
MessageResult defaultAnswer(MessageButtons buttons, YesDoes yes) {
  switch (buttons) {
    case MessageButtons::kOk:
    case MessageButtons::kOkCancel: return MessageResult::kOk;
    case MessageButtons::kAbortRetryIgnore: return MessageResult::kAbort;
    case MessageButtons::kYesNoCancel:
    case MessageButtons::kYesNo: return yes == YesDoes::kRemove ? MessageResult::kNo : MessageResult::kYes;
    case MessageButtons::kRetryCancel: return MessageResult::kRetry;
  }
  return MessageResult::kOk;
}

int16_t IMediaPlayer::progressPercent(const std::string& alias) {
  const double length = lengthMs(alias);
  // A length that is zero, negative, NaN or infinite gives 100: !(length > 0) is also true for
  // NaN.
  if (!(length > 0) || !std::isfinite(length)) return 100;
  const double position = positionMs(alias);
  // Whole milliseconds decide "at the end", whatever the division rounds to.
  if (roundHalfEven(position) == roundHalfEven(length)) return 100;
  // Worked through: a position of 1234.4 in a length of 5000 ms rounds to 1234 and 5000, which
  // differ; the float ratio 0.24688 gives 24.688, which rounds to 25.
  const float ratio = static_cast<float>(position) / static_cast<float>(length);
  const double percent = roundHalfEven(static_cast<double>(ratio * 100.0f));
  // A position past the length can exceed int16_t: 700000 of 1000 ms is 70000 percent, which is
  // clamped to 32767.
  if (percent > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (percent < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(percent);
}

}  // namespace hvx::platform
