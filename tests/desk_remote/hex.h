/*
 * Converts between byte vectors and text of whitespace-separated hex pairs, so tables of message
 * bodies stay readable. hexOf writes uppercase pairs joined by single spaces, which hex reads back
 * as the same bytes.
 */
#pragma once
// Byte strings written as hex pairs ("03 00 00 00 61"), for tables of message bodies.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace hvx::desk::remote::testing {

inline std::vector<uint8_t> hex(const std::string& text) {
  std::vector<uint8_t> out;
  std::istringstream in(text);
  std::string pair;
  while (in >> pair) out.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
  return out;
}

inline std::string hexOf(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace hvx::desk::remote::testing
