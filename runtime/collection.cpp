#include "runtime/collection.h"

namespace hvx {

// Only A–Z fold to lower case. Any other byte, including the bytes of UTF-8 letters, must match
// exactly, so "É" and "é" differ.
bool keysEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace hvx
