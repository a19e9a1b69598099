#pragma once
// A virtual X display with a real window manager, started by a test for itself: Xvfb on a
// free display number, then openbox on it. What a test needs to see of it: the manager's
// stacking list, and a way to draw into a window behind its program's back.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace hvx::testsupport {

class X11Session {
 public:
  // Starts Xvfb (1024 x 768, 24 bits) and openbox and waits until the manager has taken the
  // screen and manages a window mapped there; null with the reason in `whyNot` when either is
  // missing or does not come up.
  static std::unique_ptr<X11Session> start(std::string& whyNot);
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  // ":<n>", for DISPLAY.
  const std::string& display() const { return display_; }
  // The manager's client windows, bottom to top (_NET_CLIENT_LIST_STACKING).
  std::vector<uint32_t> stacking() const;
  // The topmost of them; 0 when the list is empty.
  uint32_t topmost() const;
  // The titles of the manager's client windows (_NET_WM_NAME), bottom to top.
  std::vector<std::string> titles() const;
  // Draws one pixel of `rgb` (0xRRGGBB) into `window` at (x, y) over this session's own
  // connection, as another program could, and waits until the server has done it.
  void drawPixel(uint32_t window, int16_t x, int16_t y, uint32_t rgb) const;

 private:
  X11Session() = default;
  bool managerRunning() const;
  bool managesWindows() const;

  std::string display_;
  pid_t server_ = -1;
  pid_t manager_ = -1;
  xcb_connection_t* connection_ = nullptr;
};

}  // namespace hvx::testsupport
