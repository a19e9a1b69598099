#pragma once
// Which key of the keyboard picture a key event stands for, as the key's virtual-key code
// (the numbers the keyboard window's buttons carry).
//
// Linux tells a window which physical key went down by its XKB key code (the kernel's key
// number + 8, the same on X11 and Wayland); that names the key by its place on the keyboard
// whatever the layout, the Shift state or the side of a modifier, so it is read first. The
// keys of the numeric pad follow Num Lock: with Num Lock off they stand for the matching
// navigation key, as the pad itself reports them. Without a key code (a platform that gives
// none) the key is read from what it types, and a modifier from its key symbol's side.
#include <cstdint>

#include "runtime/export.h"

namespace hvxtest::windows {

struct KeyIdentity {
  int qtKey = 0;               // Qt::Key
  bool keypad = false;         // Qt::KeypadModifier was set
  uint32_t scanCode = 0;       // XKB key code; 0 when the platform gives none
  uint32_t keySymbol = 0;      // X key symbol; 0 when the platform gives none
};

// The virtual-key code of the key, 0 for a key that has none (then it changes nothing).
HVX_EXPORT int32_t VirtualKeyCode(const KeyIdentity& key, bool useScanCode = true);

// Whether this platform's key codes are XKB key codes.
HVX_EXPORT bool PlatformGivesXkbKeyCodes();

// XKB key code of a kernel key number.
constexpr uint32_t XkbKeyCode(uint32_t kernelKey) { return kernelKey + 8; }

}  // namespace hvxtest::windows
