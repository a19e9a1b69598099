#pragma once
// The picture a screen test draws on, and the window that shows it over the whole screen.
#include <QImage>
#include <QPointer>
#include <cstdint>
#include <optional>

#include "runtime/export.h"

class QWidget;

namespace hvxtest::screen {

// A picture of the screen's size in pixels (32-bit RGB, black at first). While a QApplication
// runs, a frameless window shows it over the whole primary screen, with no cursor over it:
// owned by the window the user works in (the modal test window) and kept on top, so that it
// stands above every window of the program while it shows. Without a QApplication the picture
// is drawn and read all the same, unseen. One surface at a time is on the screen; a surface
// made while another shows covers it.
class HVX_EXPORT FullScreenSurface {
 public:
  // Run-time error 7 when the picture cannot be allocated.
  FullScreenSurface(int32_t width, int32_t height);
  // Takes the window off the screen (the windows below repaint themselves); the event loop
  // deletes it.
  ~FullScreenSurface();
  FullScreenSurface(const FullScreenSurface&) = delete;
  FullScreenSurface& operator=(const FullScreenSurface&) = delete;

  // The picture the window paints, this very object: what is drawn here shows at the next
  // Present() or paint.
  QImage& Image() { return image_; }
  const QImage& Image() const { return image_; }
  // Paints the window from the picture now.
  void Present();
  // The window that shows the picture; null without a window system.
  QWidget* Window() const;
  // Whether the window is shown (mapped and viewable) above every other window now: false
  // when it is not, or another covers it; nullopt where the display cannot tell, or there is
  // no window.
  std::optional<bool> OnTop() const;
  // Lets the event loop run until the window is on top, for at most about two seconds;
  // returns OnTop() as it then stands.
  std::optional<bool> WaitUntilOnTop();

  // The surface on the screen now; null when none (tests look at what a test shows).
  static FullScreenSurface* Showing();

 private:
  QImage image_;
  QPointer<QWidget> window_;
  FullScreenSurface* covered_ = nullptr;
};

}  // namespace hvxtest::screen
