#pragma once
// The keyboard picture of the keyboard test window: one button per key, its caption, the
// virtual-key code it stands for and its place (twips, from the client area's top-left).
#include <cstdint>
#include <vector>

#include "runtime/export.h"

namespace hvxtest::windows {

struct KeyCap {
  const char* caption;
  int32_t code;
  int left;
  int top;
  int width;
  int height;
  bool smallFont;  // Print Screen, Scroll Lock, Pause and the navigation block
};

// The 101 keys, row by row from left to right.
HVX_EXPORT const std::vector<KeyCap>& KeyboardLayout();

}  // namespace hvxtest::windows
