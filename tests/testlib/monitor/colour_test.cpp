// GDI colour values to screen colours, and the read-back check of a drawn picture.
#include <gtest/gtest.h>

#include <QImage>

#include "testlib/testers/monitor/colour_check.h"
#include "testlib/testers/monitor/gdi_colour.h"

namespace hvxtest::screen {
namespace {

struct ColourCase {
  int32_t gdi;
  int red, green, blue;
};

TEST(GdiColour, RedIsTheLowByteAndBlueTheThird) {
  const ColourCase cases[] = {
      {0, 0, 0, 0},                 // black
      {255, 255, 0, 0},             // pure red
      {65280, 0, 255, 0},           // pure green
      {16711680, 0, 0, 255},        // pure blue
      {0x00FFFFFF, 255, 255, 255},  // white
      {0x00123456, 0x56, 0x34, 0x12},
      {60000, 0x60, 0xEA, 0x00},    // the drawing demonstrations' background
      {-1, 255, 255, 255},          // the top byte is no channel
      {0x02000080, 0x80, 0, 0},
  };
  for (const auto& c : cases) {
    const QColor colour = ColourFromGdi(c.gdi);
    EXPECT_EQ(colour.red(), c.red) << c.gdi;
    EXPECT_EQ(colour.green(), c.green) << c.gdi;
    EXPECT_EQ(colour.blue(), c.blue) << c.gdi;
    EXPECT_EQ(colour.alpha(), 255) << c.gdi;
  }
}

TEST(GdiColour, ChannelsMakeTheValueBack) {
  EXPECT_EQ(GdiFromChannels(0, 0, 100), 100 << 16);
  EXPECT_EQ(GdiFromChannels(0, 100, 0), 100 << 8);
  EXPECT_EQ(GdiFromChannels(0x56, 0x34, 0x12), 0x00123456);
  EXPECT_EQ(GdiFromChannels(0, 0, 260), 255 << 16);  // a channel cannot spill into the next
}

// The check on a 1024 x 768 picture: it holds the colour, or the first pixel that does not is
// found wherever it lies.
TEST(ColourCheck, FindsTheFirstWrongPixelAt1024x768) {
  QImage surface(1024, 768, QImage::Format_RGB32);
  const QColor green = ColourFromGdi(65280);
  surface.fill(green);
  EXPECT_FALSE(FirstWrongPixel(surface, green).has_value());
  EXPECT_EQ(FirstWrongPixel(surface, ColourFromGdi(65281)), QPoint(0, 0));  // one step of red is wrong

  const QPoint faults[] = {{0, 0}, {1023, 767}, {512, 384}, {1023, 0}, {0, 767}};
  for (const QPoint& fault : faults) {
    QImage corrupted = surface.copy();
    corrupted.setPixel(fault, qRgb(0, 254, 0));
    EXPECT_EQ(FirstWrongPixel(corrupted, green), fault) << fault.x() << "," << fault.y();
  }
  // Of several, the first in reading order.
  surface.setPixel(700, 500, qRgb(0, 0, 0));
  surface.setPixel(10, 600, qRgb(0, 0, 0));
  EXPECT_EQ(FirstWrongPixel(surface, green), QPoint(700, 500));
}

TEST(ColourCheck, ReadsPicturesOfOtherFormats) {
  QImage surface(8, 4, QImage::Format_ARGB32);
  surface.fill(QColor(255, 0, 0));
  EXPECT_FALSE(FirstWrongPixel(surface, ColourFromGdi(255)).has_value());
  EXPECT_FALSE(FirstWrongPixel(QImage(), ColourFromGdi(255)).has_value());
}

}  // namespace
}  // namespace hvxtest::screen
