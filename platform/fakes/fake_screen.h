#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/screen.h"

namespace hvx::platform::fakes {

// A screen for tests: a size and depth of the test's choosing; records cursor and colour calls.
class FakeScreen : public IScreen {
 public:
  FakeScreen(int32_t width = 1280, int32_t height = 800, int32_t depth = 24)
      : width_(width), height_(height), depth_(depth) {}

  int32_t widthPixels() const override { return width_; }
  int32_t heightPixels() const override { return height_; }
  int32_t colourDepth() const override { return depth_; }
  void setCursorVisible(bool visible) override { hideCount_ += visible ? -1 : 1; }
  void showSolidColour(uint32_t gdiColour) override {
    colours_.push_back(gdiColour);
    current_ = gdiColour;
  }
  void removeSolidColour() override {
    current_.reset();
    ++removals_;
  }
  std::optional<ScreenPicture> readBack() override { return onReadBack ? onReadBack() : std::nullopt; }
  std::optional<bool> windowOnTop(uint64_t nativeWindow) override {
    ++onTopQuestions_;
    return onWindowOnTop ? onWindowOnTop(nativeWindow) : std::optional<bool>(true);
  }

  // What reading the screen back gives; unset: a screen that cannot be read back.
  std::function<std::optional<ScreenPicture>()> onReadBack;
  // Whether a window is on top of all others; unset: every window asked about is.
  std::function<std::optional<bool>(uint64_t)> onWindowOnTop;
  int onTopQuestions() const { return onTopQuestions_; }

  void resize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
  }
  // How many more hides than shows so far: 0 means the cursor shows.
  int hideCount() const { return hideCount_; }
  const std::vector<uint32_t>& coloursShown() const { return colours_; }
  std::optional<uint32_t> colourOnScreen() const { return current_; }
  int removals() const { return removals_; }

 private:
  int32_t width_, height_, depth_;
  int hideCount_ = 0;
  std::vector<uint32_t> colours_;
  std::optional<uint32_t> current_;
  int removals_ = 0;
  int onTopQuestions_ = 0;
};

class ScopedScreen {
 public:
  explicit ScopedScreen(IScreen& screen) { setScreen(&screen); }
  ~ScopedScreen() { setScreen(nullptr); }
  ScopedScreen(const ScopedScreen&) = delete;
  ScopedScreen& operator=(const ScopedScreen&) = delete;
};

}  // namespace hvx::platform::fakes
