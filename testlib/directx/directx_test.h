#pragma once
// Full-screen drawing demonstrations on a display with a front picture and one back buffer:
// each drawing goes to the back buffer, is flipped to the screen, held there (2 seconds by
// default) and flipped back. Not a tester: no events, no error record, no pause or abort;
// every member reports the number of the run-time error that stopped it, 0 on success.
//
// Calling order: InitDdraw, then LoadBmp (which builds the surfaces), then any drawing
// member, then Destroy.
#include <QImage>
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/error.h"
#include "runtime/export.h"
#include "testlib/model/variant.h"

namespace hvxtest {

namespace screen {
class FullScreenSurface;
}

class HVX_EXPORT DirectXTest {
 public:
  // Draws the bitmap "lake.bmp" of the program folder (beside HVXTest).
  DirectXTest();
  // Draws the bitmap at bitmapPath instead.
  explicit DirectXTest(std::string bitmapPath);
  ~DirectXTest();
  DirectXTest(const DirectXTest&) = delete;
  DirectXTest& operator=(const DirectXTest&) = delete;

  // Takes the display for lHwnd's program. Fails (with a message box) when no window system
  // runs.
  int32_t InitDdraw(int32_t lHwnd);
  // Builds the surfaces (a frameless window over the whole screen shows the front picture, the
  // back buffer is filled with the colour 60000) and shows the bitmap at the centre. A
  // failure is shown in a message box too.
  int32_t LoadBmp();
  // Shows the bitmap scaled to the whole screen; the scaled picture is kept until Destroy.
  int32_t StretchBmp();
  // Fills the back buffer with lColor and shows it: 0 (16-bit) or the error number (32-bit).
  Variant FillScreen(int32_t lColor);
  // One horizontal line per row, blue fading from 255 at the top.
  int32_t DrawLines();
  // On the colour 60000, one band of 100 rows per 150 rows of screen: an ellipse in blue
  // 20 x i on the left, a box in green 20 x i on the right.
  int32_t DrawShapes();
  // strText in lColor with its top-left corner at (lx, ly) on the colour 60000, shown, then
  // the back buffer filled with 60000 again. strNameFont is not used.
  int32_t DrawText(const std::string& strText, int32_t lx, int32_t ly, int32_t lColor,
                   const std::string& strNameFont);
  // Sets the pixel (lx, ly) of the back buffer to lColor (outside the screen: nothing) and shows it.
  int32_t DXSetPixel(int32_t lx, int32_t ly, int32_t lColor);
  // Releases the surfaces, the bitmap and the display; the window leaves the screen.
  void Destroy();

  // How long each showing holds, in milliseconds (2000 unless changed); the event loop keeps
  // the window painted meanwhile.
  int32_t HoldMilliseconds() const { return holdMs_; }
  void HoldMilliseconds(int32_t value) { holdMs_ = value; }
  // The pictures as they are now (empty before LoadBmp and after Destroy).
  QImage FrontSurface() const;
  QImage BackBuffer() const { return back_; }
  const std::string& BitmapPath() const { return bitmapPath_; }

 private:
  // Creates the front picture with its window and the back buffer filled with 60000.
  void InitDdrawSurfaces();
  // Run-time error 91 unless the surfaces exist.
  void RequireSurfaces() const;
  // Loads the bitmap file, or raises "File not found".
  QImage LoadBitmap() const;
  // Flip, hold, flip back.
  void Show();
  void Flip();
  // Reports an error in a message box (OK only, the product's title).
  static void ShowError(const hvx::ErrorInfo& error);

  std::string bitmapPath_;
  int32_t holdMs_ = 2000;
  bool root_ = false;
  bool display_ = false;
  int32_t hwnd_ = 0;
  std::unique_ptr<screen::FullScreenSurface> primary_;
  QImage back_;
  QImage bitmap_;
};

// "lake.bmp" in the folder of the HVXTest library (the program folder).
HVX_EXPORT std::string DefaultBitmapPath();

}  // namespace hvxtest
