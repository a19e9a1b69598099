#pragma once
// Reading a drawn picture back: does every pixel still hold the colour that was drawn?
#include <QColor>
#include <QImage>
#include <QPoint>
#include <optional>

#include "runtime/export.h"

namespace hvxtest::screen {

// The first pixel of `surface`, row by row from the top-left corner, whose red, green and
// blue differ from `colour`; none when every pixel holds it (an empty picture holds any).
HVX_EXPORT std::optional<QPoint> FirstWrongPixel(const QImage& surface, const QColor& colour);

}  // namespace hvxtest::screen
