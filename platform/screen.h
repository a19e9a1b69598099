#pragma once
#include "runtime/export.h"
#include <cstdint>
#include <optional>
#include <vector>

namespace hvx::platform {

// What the screen shows, read back from it: 0xRRGGBB per pixel, row by row from the top left.
struct ScreenPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

// The primary screen, as the screen tests use it.
class IScreen {
 public:
  virtual ~IScreen() = default;
  virtual int32_t widthPixels() const = 0;
  virtual int32_t heightPixels() const = 0;
  virtual int32_t colourDepth() const = 0;  // bits per pixel
  // Hides or shows the mouse cursor over the program's windows; calls nest like a counter
  // (two hides need two shows).
  virtual void setCursorVisible(bool visible) = 0;
  // Covers the whole screen with one colour (a GDI colour: red in bits 0-7, green 8-15,
  // blue 16-23) until removeSolidColour(); a second call changes the colour.
  virtual void showSolidColour(uint32_t gdiColour) = 0;
  virtual void removeSolidColour() = 0;
  // Reads back what the screen shows now, as the display has it; nothing where the platform
  // does not let a program read the screen (an offscreen or headless display).
  virtual std::optional<ScreenPicture> readBack() { return std::nullopt; }
  // Whether the window (its native id) is mapped and shown above every other window of the
  // screen, as the window system has it: false while it is not mapped yet or another covers
  // it, nullopt where the display cannot tell (an offscreen or headless display).
  virtual std::optional<bool> windowOnTop(uint64_t nativeWindow) {
    (void)nativeWindow;
    return std::nullopt;
  }
};

// The process-wide screen. Until one is installed it is a headless 1024 x 768 x 32 screen on
// which nothing shows. setScreen(nullptr) returns to that default. Exported, so that a program and the
// libraries it loads share the one installed.
HVX_EXPORT IScreen& screen();
HVX_EXPORT void setScreen(IScreen* replacement);

}  // namespace hvx::platform
