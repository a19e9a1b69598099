#pragma once
// The number of mouse buttons, as the hardware description of the mice gives it.
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/export.h"

namespace hvxtest::windows {

// A mouse whose button count is unknown counts as a two-button mouse.
inline constexpr int32_t kAssumedMouseButtons = 2;

// The count from the text of the description's BUTTONSNO element: the text read as a 32-bit
// whole number; no element, or a text that is no such number, gives two buttons.
HVX_EXPORT int32_t ButtonCountFromText(const std::optional<std::string>& text);

// Asks HalvexDisc for the mice (component 8, index 0) and reads the last BUTTONSNO child of
// the description's root. A description that cannot be had (the call not returning 1, or the
// library missing) gives two buttons.
HVX_EXPORT int32_t DescribedMouseButtons();

}  // namespace hvxtest::windows
