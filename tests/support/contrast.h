#pragma once
// Contrast between two colours as the accessibility guidelines define it: relative luminance
// from the sRGB channels, ratio (lighter + 0.05) / (darker + 0.05), from 1 to 21.
#include <QColor>

#include <algorithm>
#include <cmath>

namespace hvx::testsupport {

inline double relativeLuminance(const QColor& colour) {
  auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

inline double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace hvx::testsupport
