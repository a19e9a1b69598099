#pragma once
#include <QPointer>
#include <QWidget>

#include "platform/screen.h"

namespace hvx::platform::qt {

// The primary screen through QScreen. The cursor is hidden with an override cursor, so hides
// and shows nest; the solid colour is a frameless full-screen window on top of the others.
class QtScreen final : public IScreen {
 public:
  ~QtScreen() override;
  int32_t widthPixels() const override;
  int32_t heightPixels() const override;
  int32_t colourDepth() const override;
  void setCursorVisible(bool visible) override;
  void showSolidColour(uint32_t gdiColour) override;
  void removeSolidColour() override;
  // The whole primary screen grabbed from the display; nothing on the offscreen and minimal
  // platforms, which have no display to read.
  std::optional<ScreenPicture> readBack() override;
  // On an X11 display, from the window system's own stacking order; nullopt elsewhere.
  std::optional<bool> windowOnTop(uint64_t nativeWindow) override;

  // The colour window while one shows (tests).
  QWidget* solidColourWindow() const { return colourWindow_.data(); }

 private:
  QPointer<QWidget> colourWindow_;
  int hidden_ = 0;
};

}  // namespace hvx::platform::qt
