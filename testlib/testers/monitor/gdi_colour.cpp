/*
 * Converts between GDI colour values (0x00BBGGRR) and Qt colours or separate channels.
 */
#include "testlib/testers/monitor/gdi_colour.h"

#include <algorithm>

namespace hvxtest::screen {

QColor ColourFromGdi(int32_t gdiColour) {
  const auto value = static_cast<uint32_t>(gdiColour);
  return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                static_cast<int>((value >> 16) & 0xFFu));
}

int32_t GdiFromChannels(int32_t red, int32_t green, int32_t blue) {
  const auto channel = [](int32_t v) { return static_cast<int32_t>(std::clamp(v, 0, 255)); };
  // Each channel is clamped to 0-255 first, so GdiFromChannels(300, 0, -5) gives 255.
  return channel(red) | (channel(green) << 8) | (channel(blue) << 16);
}

}  // namespace hvxtest::screen
