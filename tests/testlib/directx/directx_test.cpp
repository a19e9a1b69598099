// The full-screen drawing demonstrations: what each one puts on the screen during its
// showing, the back buffer after it, the bitmap centred or stretched, the error numbers before
// the surfaces exist and after Destroy, and the hold through the message pump.
#include <gtest/gtest.h>

#include <QImage>
#include <optional>
#include <vector>

#include "testlib/directx/directx_test.h"
#include "testlib/testers/monitor/colour_check.h"
#include "testlib/testers/monitor/gdi_colour.h"
#include "tests/support/temp_folder.h"
#include "tests/testlib/monitor/screen_fixture.h"

namespace hvxtest::screen_tests {
namespace {

// The GDI colour number that every check treats as "nothing drawn here"; it is always compared
// through Rgb, never as a raw number.
constexpr int32_t kClear = 60000;

// Converts a GDI colour number to the QRgb form that QImage::pixel returns, with the alpha byte
// forced to 0xFF, so comparisons with drawn pixels match exactly.
QRgb Rgb(int32_t gdi) { return screen::ColourFromGdi(gdi).rgb() | 0xFF000000u; }

// Builds its own bitmap, hands its path to a DirectXTest, and records every hold through onHold,
// so a test can read back what each showing put on the screen and for how long.
class DirectXDrawingTest : public ScreenTest {
 public:
  DirectXDrawingTest() {
    // A 200 x 100 bitmap: its left half red, its right half blue.
    QImage picture(200, 100, QImage::Format_RGB32);
    // Fill the whole image red first, then paint columns 100 to 199 blue, so the bitmap's two
    // halves can be told apart after centring or stretching.
    picture.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
      for (int x = 100; x < 200; ++x) picture.setPixel(x, y, qRgb(0, 0, 255));
    // The bitmap is written into the fixture's temporary folder, so each test starts from a fresh
    // file and the tester only ever sees its path.
    bitmapPath = folder.path() + "/lake.bmp";
    picture.save(QString::fromStdString(bitmapPath), "BMP");
    dx = std::make_unique<DirectXTest>(bitmapPath);
    // Runs at each hold: the surface image is copied because later drawing reuses it, the hold
    // length is kept in order, and the window is grabbed only when the surface has one.
    onHold = [this](screen::FullScreenSurface& surface, int32_t ms) {
      shown.push_back(surface.Image().copy());
      holds.push_back(ms);
      if (surface.Window() != nullptr) grabbed = Grab(surface);
    };
  }

  // Brings the tester to the drawing state; LoadBmp itself shows the bitmap once, so the records
  // are cleared afterwards and a test sees only its own showings.
  void Start() {
    ASSERT_EQ(dx->InitDdraw(1), 0);
    ASSERT_EQ(dx->LoadBmp(), 0);
    shown.clear();
    holds.clear();
  }

  hvx::testsupport::TempFolder folder{"hvx-directx"};
  std::string bitmapPath;
  std::unique_ptr<DirectXTest> dx;
  std::vector<QImage> shown;
  std::vector<int32_t> holds;
  QImage grabbed;
};

TEST_F(DirectXDrawingTest, DrawingBeforeTheSurfacesExistFailsAndShowsNothing) {
  // The same calls are checked twice: with no InitDdraw at all, then after InitDdraw(0) without
  // LoadBmp; both must fail with 91.
  for (bool initialised : {false, true}) {
    if (initialised) ASSERT_EQ(dx->InitDdraw(0), 0);
    EXPECT_EQ(dx->StretchBmp(), 91);
    // FillScreen answers with a Variant: the failure comes back as a Long, while a success (see
    // FillScreenShowsTheColourForTheHoldTime) is an Integer.
    const Variant filled = dx->FillScreen(255);
    EXPECT_EQ(filled.kind(), Variant::Kind::Long);
    EXPECT_EQ(filled.toLong(), 91);
    EXPECT_EQ(dx->DrawLines(), 91);
    EXPECT_EQ(dx->DrawShapes(), 91);
    EXPECT_EQ(dx->DrawText("x", 0, 0, 255, "Arial"), 91);
    EXPECT_EQ(dx->DXSetPixel(1, 1, 255), 91);
  }
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(screen::FullScreenSurface::Showing(), nullptr);
  EXPECT_TRUE(ui.messageBoxes().empty());  // only InitDdraw and LoadBmp tell the user
}

TEST_F(DirectXDrawingTest, LoadBmpShowsTheBitmapCentredForTwoSeconds) {
  ASSERT_EQ(dx->InitDdraw(7), 0);
  EXPECT_EQ(dx->LoadBmp(), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(holds, (std::vector<int32_t>{2000}));
  const QImage& picture = shown[0];
  EXPECT_EQ(picture.size(), QSize(1024, 768));
  // (1024 - 200) / 2 = 412, (768 - 100) / 2 = 334.
  EXPECT_EQ(picture.pixel(412, 334), qRgb(255, 0, 0));
  // The bitmap's bottom-right pixel: 412 + 199 = 611 and 334 + 99 = 433, which lies in the blue
  // half.
  EXPECT_EQ(picture.pixel(611, 433), qRgb(0, 0, 255));
  // One pixel beyond each edge of the 200 x 100 rectangle must still be the clear colour, which
  // pins the offset exactly.
  EXPECT_EQ(picture.pixel(411, 334), Rgb(kClear));
  EXPECT_EQ(picture.pixel(612, 433), Rgb(kClear));
  EXPECT_EQ(picture.pixel(412, 333), Rgb(kClear));
  EXPECT_EQ(picture.pixel(0, 0), Rgb(kClear));
  // The window shows the same picture.
  ASSERT_FALSE(grabbed.isNull());
  // (5, 5) lies outside the centred bitmap, so the grabbed window must show the clear colour
  // there.
  EXPECT_EQ(grabbed.pixel(5, 5), Rgb(kClear));
  // Flipped back: the drawing is in the back buffer again, the window stays until Destroy.
  EXPECT_EQ(dx->BackBuffer().pixel(412, 334), qRgb(255, 0, 0));
  EXPECT_NE(screen::FullScreenSurface::Showing(), nullptr);
  dx->Destroy();
  EXPECT_EQ(screen::FullScreenSurface::Showing(), nullptr);
  // After Destroy the front surface is null and drawing is refused with 91 again, as before
  // InitDdraw.
  EXPECT_TRUE(dx->FrontSurface().isNull());
  EXPECT_EQ(dx->FillScreen(255).toLong(), 91);
}

TEST_F(DirectXDrawingTest, AMissingBitmapIsToldToTheUser) {
  // A tester built on a path that does not exist: LoadBmp returns 53, raises a single OK box with
  // an empty title, and shows nothing.
  DirectXTest missing(folder.path() + "/none.bmp");
  ASSERT_EQ(missing.InitDdraw(1), 0);
  EXPECT_EQ(missing.LoadBmp(), 53);
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, "File not found: " + folder.path() + "/none.bmp");
  EXPECT_EQ(ui.messageBoxes()[0].title, "");
  EXPECT_EQ(ui.messageBoxes()[0].buttons, hvx::platform::MessageButtons::kOk);
  EXPECT_TRUE(shown.empty());
}

TEST_F(DirectXDrawingTest, TheBitmapIsBesideTheLibraryUnlessGiven) {
  const std::string path = DefaultBitmapPath();
  // Guards the substr below, which needs at least nine characters to take the last nine.
  ASSERT_GE(path.size(), 9u);
  EXPECT_EQ(path.substr(path.size() - 9), "/lake.bmp");
  EXPECT_EQ(DirectXTest().BitmapPath(), path);
}

TEST_F(DirectXDrawingTest, StretchBmpCoversTheScreen) {
  Start();
  EXPECT_EQ(dx->StretchBmp(), 0);
  ASSERT_EQ(shown.size(), 1u);
  // Stretched across 1024 columns, the red half covers x below 512 (100 * 1024 / 200), so both
  // left samples are red and 530 already falls in the blue half.
  EXPECT_EQ(shown[0].pixel(10, 10), qRgb(255, 0, 0));
  EXPECT_EQ(shown[0].pixel(500, 760), qRgb(255, 0, 0));
  EXPECT_EQ(shown[0].pixel(1020, 5), qRgb(0, 0, 255));
  EXPECT_EQ(shown[0].pixel(530, 400), qRgb(0, 0, 255));
}

TEST_F(DirectXDrawingTest, FillScreenShowsTheColourForTheHoldTime) {
  Start();
  // Replaces the default hold, so the single recorded hold must be exactly 50.
  dx->HoldMilliseconds(50);
  const Variant result = dx->FillScreen(16711680);
  EXPECT_EQ(result.kind(), Variant::Kind::Integer);
  EXPECT_EQ(result.toLong(), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(screen::FirstWrongPixel(shown[0], screen::ColourFromGdi(16711680)).has_value());
  EXPECT_EQ(holds, (std::vector<int32_t>{50}));
}

TEST_F(DirectXDrawingTest, DrawLinesFadeTheBlueRowByRow) {
  Start();
  EXPECT_EQ(dx->DrawLines(), 0);
  ASSERT_EQ(shown.size(), 1u);
  for (int y : {0, 1, 383, 384, 767}) {
    // Integer arithmetic gives the expected blue: for y = 384, 384 * 255 / 768 = 127 and blue is
    // 128; for y = 767 it is 254, so blue is 1.
    const int blue = 255 - y * 255 / 768;
    QImage row = shown[0].copy(0, y, 1024, 1);
    EXPECT_FALSE(screen::FirstWrongPixel(row, QColor(0, 0, blue)).has_value()) << y;
  }
}

TEST_F(DirectXDrawingTest, DrawShapesDrawsFiveBandsAt1024x768) {
  Start();
  EXPECT_EQ(dx->DrawShapes(), 0);
  ASSERT_EQ(shown.size(), 1u);
  const QImage& picture = shown[0];
  for (int i = 1; i <= 5; ++i) {
    // Band i spans rows (i - 1) * 100 to i * 100 - 1; for i = 3 the middle row is 250. Both shapes
    // take a shade that grows by 20 per band.
    const int middle = (i - 1) * 100 + 50;
    EXPECT_EQ(picture.pixel(256, middle), qRgb(0, 0, 20 * i)) << i;   // the ellipse's centre
    EXPECT_EQ(picture.pixel(30, middle - 20), Rgb(kClear)) << i;      // outside its curve
    EXPECT_EQ(picture.pixel(540, middle - 24), qRgb(0, 20 * i, 0)) << i;  // the box's corner
    EXPECT_EQ(picture.pixel(512, middle), Rgb(kClear)) << i;          // between the shapes
    EXPECT_EQ(picture.pixel(256, (i - 1) * 100 + 10), Rgb(kClear)) << i;  // the band's margin
  }
  EXPECT_EQ(picture.pixel(256, 550), Rgb(kClear));  // no sixth band
}

TEST_F(DirectXDrawingTest, DrawTextHangsFromTheCornerThenClearsTheBackBuffer) {
  Start();
  EXPECT_EQ(dx->DrawText("HHHH", 300, 200, 255, "Arial"), 0);
  ASSERT_EQ(shown.size(), 1u);
  QRect ink;
  // Collects the bounding box of every pixel that is not the clear colour, so the test needs no
  // exact glyph shapes.
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x)
      if (shown[0].pixel(x, y) != Rgb(kClear)) ink |= QRect(x, y, 1, 1);
  ASSERT_FALSE(ink.isNull());
  // Text drawn at (300, 200) must start within 10 rows below and 5 columns right of that point, so
  // it hangs down from its top-left corner.
  EXPECT_GE(ink.top(), 200);
  EXPECT_LE(ink.top(), 210);
  EXPECT_GE(ink.left(), 300);
  EXPECT_LE(ink.left(), 305);
  EXPECT_FALSE(screen::FirstWrongPixel(dx->BackBuffer(), screen::ColourFromGdi(kClear)).has_value());
}

TEST_F(DirectXDrawingTest, DXSetPixelSetsOnePixel) {
  Start();
  EXPECT_EQ(dx->DXSetPixel(10, 20, 255), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].pixel(10, 20), qRgb(255, 0, 0));
  EXPECT_NE(shown[0].pixel(11, 20), qRgb(255, 0, 0));
  // Off the screen: nothing is set, nothing fails.
  EXPECT_EQ(dx->DXSetPixel(-1, 5000, 255), 0);
  // A pixel off the screen still causes one showing, so there are two in all.
  EXPECT_EQ(shown.size(), 2u);
}

TEST_F(DirectXDrawingTest, AScreenWithoutRowsCannotDrawLines) {
  // The ScreenTest screen is resized to zero rows before InitDdraw; LoadBmp still succeeds, but
  // DrawLines refuses with 11.
  screen.resize(1024, 0);
  ASSERT_EQ(dx->InitDdraw(1), 0);
  EXPECT_EQ(dx->LoadBmp(), 0);
  EXPECT_EQ(dx->DrawLines(), 11);
}

}  // namespace
}  // namespace hvxtest::screen_tests
