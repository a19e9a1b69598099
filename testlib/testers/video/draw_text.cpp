// CVideoCard.DrawText: a text in a chosen font, its top-left corner at the given point.
#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include "runtime/error.h"
#include "runtime/numeric.h"
#include "testlib/testers/monitor/gdi_colour.h"
#include "testlib/testers/video/cvideo_card.h"

namespace hvxtest {
namespace {

// A font's face name holds this many characters at most.
constexpr int kFaceNameCharacters = 32;
constexpr int kPointsPerInch = 72;
constexpr int32_t kBoldFlag = 1;

// The language run time's number for a call on an object that is not there.
constexpr int kErrObjectNotSet = 91;

}  // namespace

int32_t CVideoCard::DrawText(QPaintDevice* objDevice, const std::string& sText, int32_t lx, int32_t ly,
                             const std::string& sFontName, int32_t lSize, uint8_t bItalic, uint8_t bUnderline,
                             uint8_t bBold, int32_t lColor) {
  try {
    if (objDevice == nullptr) throw hvx::RuntimeError(kErrObjectNotSet, "Object variable or With block variable not set");
    const QString faceName = QString::fromUtf8(sFontName);
    // The face name is copied character by character into a field of 32: an empty name runs
    // the copy's byte counter below zero, a longer one past the field's end.
    if (faceName.isEmpty()) throw hvx::RuntimeError(hvx::kErrOverflow);
    if (faceName.size() > kFaceNameCharacters) throw hvx::RuntimeError(hvx::kErrSubscript);

    // The character height in the device's pixels for lSize points.
    const int32_t height = hvx::idiv32(hvx::mul32(objDevice->logicalDpiY(), lSize), kPointsPerInch);
    QFont font(faceName);
    if (height != 0) font.setPixelSize(height < 0 ? -height : height);
    font.setItalic(bItalic != 0);
    font.setUnderline(bUnderline != 0);
    font.setWeight(bBold == kBoldFlag ? QFont::Bold : QFont::Normal);

    QPainter painter(objDevice);
    if (!painter.isActive()) throw hvx::RuntimeError(hvx::kErrInvalidCall, "The device cannot be drawn on");
    painter.setFont(font);
    painter.setPen(screen::ColourFromGdi(lColor));
    // The point given is the text's top-left corner, not its baseline.
    painter.drawText(QPoint(lx, ly + painter.fontMetrics().ascent()), QString::fromUtf8(sText));
    return 0;
  } catch (...) {
    const int number = hvx::currentErrorInfo().number;
    return number != 0 ? number : hvx::kErrInvalidCall;
  }
}

}  // namespace hvxtest
