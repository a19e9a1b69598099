#pragma once
// Where a window stands in the X11 window stacking: is it the one shown above all others?
// Asked over a connection of its own to the display the program shows on, so it sees the
// server's order, not the toolkit's idea of it.
#include <cstdint>
#include <optional>

namespace hvx::platform::qt {

// True when `window` (an X11 window id) is viewable and the topmost of the screen's windows:
// the last of the window manager's stacking list (_NET_CLIENT_LIST_STACKING) where a manager
// keeps one, else the topmost viewable child of the root window, or the frame around it. False
// when it is not mapped or another window is above it; nullopt where it cannot be told (no X11
// display, no such window, the server does not answer).
std::optional<bool> x11WindowOnTop(uint32_t window);

}  // namespace hvx::platform::qt
