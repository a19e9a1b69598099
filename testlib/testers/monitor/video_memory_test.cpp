#include "testlib/testers/monitor/video_memory_test.h"

#include "platform/message_pump.h"
#include "platform/screen.h"
#include "platform/ui.h"
#include "testlib/testers/monitor/colour_check.h"
#include "testlib/testers/monitor/full_screen_surface.h"
#include "testlib/testers/monitor/gdi_colour.h"

namespace hvxtest::screen {
namespace {

// Hides the mouse cursor for the life of the object, so that no way out of the routine (an
// answer, an abort, an error) leaves it hidden.
class CursorHidden {
 public:
  explicit CursorHidden(hvx::platform::IScreen& screen) : screen_(screen) { screen_.setCursorVisible(false); }
  ~CursorHidden() { screen_.setCursorVisible(true); }
  CursorHidden(const CursorHidden&) = delete;
  CursorHidden& operator=(const CursorHidden&) = delete;

 private:
  hvx::platform::IScreen& screen_;
};

// Every pixel the screen shows holds the colour (the test's window covers the whole screen).
bool ScreenHolds(const hvx::platform::ScreenPicture& shown, const QColor& colour) {
  const uint32_t want = colour.rgb() & 0xFFFFFFu;
  if (shown.pixels.size() != static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height)) return false;
  for (uint32_t pixel : shown.pixels)
    if ((pixel & 0xFFFFFFu) != want) return false;
  return !shown.pixels.empty();
}

constexpr const char* kNotOnTopText = "the window system did not confirm that it was shown above every other window";
constexpr const char* kNotReadableText = "this display does not let the program read the screen";

}  // namespace

int32_t VideoMemoryTest(int32_t lColor, int32_t lngSleep, const std::string& strMessage, const std::string& strTitle) {
  return ShowColour(lColor, lngSleep, strMessage, strTitle).verdict;
}

std::string ColourNotHeldText(int32_t lColor) {
  return "The screen did not show the colour " + std::to_string(lColor) + " on every pixel";
}

std::string NotReadBackLine(const std::string& testName, const std::string& why) {
  return testName + " - the picture was shown but could not be checked: " + why;
}

ColourOutcome ShowColour(int32_t lColor, int32_t lngSleep, const std::string& strMessage, const std::string& strTitle) {
  ColourOutcome outcome;
  try {
    auto& display = hvx::platform::screen();
    const int32_t width = display.widthPixels();
    const int32_t height = display.heightPixels();
    const CursorHidden cursor(display);

    const QColor colour = ColourFromGdi(lColor);
    FullScreenSurface surface(width, height);
    // The window is mapped and on top before the first colour is drawn.
    const std::optional<bool> cameOnTop = surface.WaitUntilOnTop();
    surface.Image().fill(colour);
    if (!surface.Image().isNull()) surface.Image().setPixel(0, 0, colour.rgb());
    surface.Present();

    int32_t verdict = 1;
    if (!strMessage.empty()) {
      const auto answer = hvx::platform::ui().messageBox(strTitle, strMessage, hvx::platform::MessageIcon::kNone,
                                                          hvx::platform::MessageButtons::kYesNo);
      verdict = answer == hvx::platform::MessageResult::kYes ? 1 : 0;
    }

    // The colour stays on the screen; the window keeps painting through the event loop.
    hvx::platform::messagePump().wait(lngSleep);

    // The program's own picture must still be the colour after the hold, and so must what
    // the screen shows where it can be read back: a display fault shows only there.
    if (FirstWrongPixel(surface.Image(), colour).has_value()) verdict = 0;
    // The screen is read only while the picture is known to be the topmost window: what it
    // shows then is the picture, and a pixel that differs is the display's fault. Where the
    // window system cannot confirm that, the screen could hold other windows, and is not judged.
    if (cameOnTop != true || surface.OnTop() != true) {
      outcome.notCheckedWhy = kNotOnTopText;
    } else if (const auto shown = display.readBack()) {
      outcome.readBack = true;
      if (!ScreenHolds(*shown, colour)) verdict = 0;
    } else {
      outcome.notCheckedWhy = kNotReadableText;
    }
    outcome.verdict = verdict;
    return outcome;
  } catch (...) {
    outcome.verdict = 0;
    return outcome;
  }
}

}  // namespace hvxtest::screen
