#pragma once
// The full-screen colour routine both screen testers share.
#include <cstdint>
#include <string>

#include "runtime/export.h"

namespace hvxtest::screen {

// Covers the whole screen with lColor (a GDI colour) and sets its top-left pixel to lColor once
// more; asks strMessage with Yes and No under strTitle when strMessage is not empty; holds the
// colour lngSleep milliseconds while the event loop keeps the window painted; then reads the
// picture back. Returns 1 when every pixel still holds the colour and the answer was not No,
// else 0. The mouse cursor is hidden for the routine's own duration and shows again on every
// way out; any run-time error inside gives 0.
HVX_EXPORT int32_t VideoMemoryTest(int32_t lColor, int32_t lngSleep, const std::string& strMessage = "",
                                   const std::string& strTitle = "");

// The same routine, telling also whether the picture was read back from the screen itself
// (after the hold, every pixel the screen shows must hold the colour) or only shown. The
// screen is read back only while the window system confirms the picture is the topmost
// window, before the first colour and again after the hold; where it cannot (or the display
// cannot be read), the colour is shown and not judged by the screen.
struct ColourOutcome {
  int32_t verdict = 0;        // 1 passed, 0 failed
  bool readBack = false;      // the screen itself was read back
  std::string notCheckedWhy;  // why it was not, in words; empty when it was
};
HVX_EXPORT ColourOutcome ShowColour(int32_t lColor, int32_t lngSleep, const std::string& strMessage = "",
                                    const std::string& strTitle = "");

// The cause of a failed colour, in words.
HVX_EXPORT std::string ColourNotHeldText(int32_t lColor);

// The line a screen tester writes when its colours were shown but could not be checked on
// the screen, with the reason.
HVX_EXPORT std::string NotReadBackLine(const std::string& testName, const std::string& why);

}  // namespace hvxtest::screen
