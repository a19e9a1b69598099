// CVideoCard.DrawText: the text's top-left corner at the point given, its colour and size,
// and the font names that fail with a run-time error number and draw nothing.
#include <gtest/gtest.h>

#include <QImage>
#include <optional>

#include "testlib/testers/monitor/colour_check.h"
#include "testlib/testers/video/cvideo_card.h"
#include "tests/testlib/monitor/screen_fixture.h"

namespace hvxtest::screen_tests {
namespace {

// The smallest rectangle holding every pixel that is not white.
std::optional<QRect> Ink(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) box |= QRect(x, y, 1, 1);
  if (box.isNull()) return std::nullopt;
  return box;
}

class DrawTextTest : public ScreenTest {
 public:
  DrawTextTest() { page.fill(Qt::white); }

  int32_t Draw(const std::string& text, int32_t x, int32_t y, const std::string& font = "DejaVu Sans",
               int32_t size = 24, uint8_t bold = 0, int32_t colour = 255) {
    return card.DrawText(&page, text, x, y, font, size, 0, 0, bold, colour);
  }

  QImage page{400, 200, QImage::Format_RGB32};
  CVideoCard card{"/nonexistent"};
};

TEST_F(DrawTextTest, TheTextHangsFromItsTopLeftCorner) {
  EXPECT_EQ(Draw("HHH", 100, 50), 0);
  const auto ink = Ink(page);
  ASSERT_TRUE(ink.has_value());
  // Capitals start just below and right of the point, never above or left of it.
  EXPECT_GE(ink->top(), 50);
  EXPECT_LE(ink->top(), 50 + 12);
  EXPECT_GE(ink->left(), 100);
  EXPECT_LE(ink->left(), 100 + 6);
  // 24 points at the page's resolution: capitals are more than half that tall.
  const int pixels = page.logicalDpiY() * 24 / 72;
  EXPECT_GT(ink->height(), pixels / 2);
  EXPECT_LT(ink->height(), pixels + 2);
}

TEST_F(DrawTextTest, TheTextIsInItsColour) {
  EXPECT_EQ(Draw("HHHH", 10, 10, "DejaVu Sans", 48, 1, 16711680), 0);
  int blue = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if ((page.pixel(x, y) & 0xFFFFFF) == 0x0000FF) ++blue;
  EXPECT_GT(blue, 50);  // the strokes' insides are pure blue
}

TEST_F(DrawTextTest, BadFontNamesReturnTheErrorNumberAndDrawNothing) {
  struct Case {
    std::string font;
    int32_t number;
  };
  const Case cases[] = {
      {std::string(40, 'F'), 9},  // longer than a face name holds
      {std::string(33, 'F'), 9},
      {"", 6},                    // the copy's counter runs below zero
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Draw("HHH", 10, 10, c.font), c.number) << c.font.size();
    EXPECT_FALSE(Ink(page).has_value()) << c.font.size();
  }
  // A name of exactly 32 characters fits (the font is replaced by one that exists).
  EXPECT_EQ(Draw("HHH", 10, 10, std::string(32, 'F')), 0);
}

TEST_F(DrawTextTest, NoDeviceIsAnErrorToo) {
  EXPECT_EQ(card.DrawText(nullptr, "x", 0, 0, "DejaVu Sans", 10, 0, 0, 0, 0), 91);
}

}  // namespace
}  // namespace hvxtest::screen_tests
