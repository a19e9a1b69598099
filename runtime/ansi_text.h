#pragma once
// Text in the Windows-1252 code page, the form strings take where they cross to a peer that
// speaks the remote protocol. Inside the process text is UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace hvx {

// The text as UTF-16 code units' worth of Windows-1252 bytes: one byte per unit, '?' for a
// character the code page lacks. Invalid UTF-8 reads as U+FFFD (then '?').
std::string utf8ToWindows1252(std::string_view utf8);
// Windows-1252 bytes as UTF-8; the five bytes the code page leaves undefined keep their value
// as the control character of that number.
std::string windows1252ToUtf8(std::string_view bytes);

}  // namespace hvx
