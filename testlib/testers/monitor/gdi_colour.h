#pragma once
// Colours as the screen tests receive them: a GDI colour value, red in bits 0-7, green in
// bits 8-15, blue in bits 16-23 (0x00BBGGRR).
#include <QColor>
#include <cstdint>

#include "runtime/export.h"

namespace hvxtest::screen {

// The colour a GDI value names. The top byte (a palette marker in that form) is not a colour
// channel and is ignored, so -1 is white.
HVX_EXPORT QColor ColourFromGdi(int32_t gdiColour);

// The GDI value of red, green and blue channels (each 0-255; larger values count as 255).
HVX_EXPORT int32_t GdiFromChannels(int32_t red, int32_t green, int32_t blue);

}  // namespace hvxtest::screen
