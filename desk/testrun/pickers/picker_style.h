#pragma once
// Colours and sizes shared by the small windows of test launching.
#include <QString>

namespace hvx::desk {

// The light blue of the pickers' lists and text boxes.
inline const QString kPickerBoxColour = QStringLiteral("#EFF7FF");

// Twips (1/1440 inch) at 96 dots per inch.
constexpr int twipsToPixels(int twips) { return twips / 15; }

}  // namespace hvx::desk
