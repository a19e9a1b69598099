#pragma once
// Small text helpers shared by every module.
#include <string>
#include <string_view>

namespace hvx {

// The text without leading and trailing blanks (the space character only; tabs are kept).
std::string trimBlanks(std::string_view text);

}  // namespace hvx
