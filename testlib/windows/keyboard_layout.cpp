/*
 * Builds the keyboard picture's key table on the first call of KeyboardLayout and returns the same
 * vector after that. Row places a run of square main-block keys side by side at the main pitch.
 * Nav places a key in one of three navigation columns and sets the small font flag. Pad places a
 * numeric pad key by column, with an optional width and height for the wide 0 and the tall + and
 * Enter. Keys of other sizes are pushed directly with their own left edge.
 */
#include "testlib/windows/keyboard_layout.h"

namespace hvxtest::windows {
namespace {

// The main block keys are 435 × 435 on a 480 pitch; the navigation block and the numeric pad
// 495 × 435 on a 540 pitch.
constexpr int kKey = 435;
// Pitch minus key size leaves the same 45-twip gap in the main block (480 − 435) and in the
// navigation block and pad (540 − 495).
constexpr int kPitch = 480;
constexpr int kNavKey = 495;
constexpr int kNavPitch = 540;
// 435 + 480 = 915: the key covers its own row, the gap and the next row.
constexpr int kTall = 915;  // the pad's + and Enter span two rows

constexpr int kMain = 60;     // left edge of the main block
constexpr int kNav = 7455;    // of the navigation block
constexpr int kPad = 9210;    // of the numeric pad

// The rows below the function row are 480 apart, the same as the main pitch. The function row sits
// 660 above the digit row.
constexpr int kRowF = 720, kRow1 = 1380, kRow2 = 1860, kRow3 = 2340, kRow4 = 2820, kRow5 = 3300;

// left is a copy that moves on by kPitch after each key, so the caller's start edge is untouched.
void Row(std::vector<KeyCap>& keys, int top, int left, std::initializer_list<std::pair<const char*, int32_t>> caps) {
  for (const auto& [caption, code] : caps) {
    keys.push_back({caption, code, left, top, kKey, kKey, false});
    left += kPitch;
  }
}

void Nav(std::vector<KeyCap>& keys, int top, int column, const char* caption, int32_t code) {
  // For example, column 2 gives a left edge of 7455 + 2 × 540 = 8535.
  keys.push_back({caption, code, kNav + column * kNavPitch, top, kNavKey, kKey, true});
}

void Pad(std::vector<KeyCap>& keys, int top, int column, const char* caption, int32_t code, int width = kNavKey,
         int height = kKey) {
  // Pad keys never get the small font. Column 3, at 9210 + 3 × 540 = 10830, is the rightmost
  // column.
  keys.push_back({caption, code, kPad + column * kNavPitch, top, width, height, false});
}

std::vector<KeyCap> Build() {
  std::vector<KeyCap> keys;
  // Function row: Esc, then F1-F4, F5-F8, F9-F12 in groups, then Print Screen, Scroll Lock, Pause.
  keys.push_back({"Esc", 27, kMain, kRowF, kKey, kKey, false});
  // The F-key groups start 2160 apart: four keys of 480 pitch plus a 240 gap.
  Row(keys, kRowF, 1020, {{"F1", 112}, {"F2", 113}, {"F3", 114}, {"F4", 115}});
  Row(keys, kRowF, 3180, {{"F5", 116}, {"F6", 117}, {"F7", 118}, {"F8", 119}});
  Row(keys, kRowF, 5340, {{"F9", 120}, {"F10", 121}, {"F11", 122}, {"F12", 123}});
  Nav(keys, kRowF, 0, "Print Screen", 44);
  Nav(keys, kRowF, 1, "Scroll Lock", 145);
  Nav(keys, kRowF, 2, "Pause", 19);

  Row(keys, kRow1, kMain,
      {{"`", 192}, {"1", 49}, {"2", 50}, {"3", 51}, {"4", 52}, {"5", 53}, {"6", 54}, {"7", 55}, {"8", 56},
       {"9", 57}, {"0", 48}, {"-", 189}, {"=", 187}});
  // The 13-key row from 60 puts its last key at 60 + 12 × 480 = 5820, so Backspace starts one
  // pitch later, at 6300.
  keys.push_back({"BKS", 8, 6300, kRow1, 975, kKey, false});
  Nav(keys, kRow1, 0, "Ins", 45);
  Nav(keys, kRow1, 1, "Home", 36);
  Nav(keys, kRow1, 2, "Pg Up", 33);
  Pad(keys, kRow1, 0, "Num", 144);
  Pad(keys, kRow1, 1, "/", 111);
  Pad(keys, kRow1, 2, "*", 106);
  Pad(keys, kRow1, 3, "-", 109);

  keys.push_back({"Tab", 9, kMain, kRow2, 675, kKey, false});
  Row(keys, kRow2, 780,
      {{"Q", 81}, {"W", 87}, {"E", 69}, {"R", 82}, {"T", 84}, {"Y", 89}, {"U", 85}, {"I", 73}, {"O", 79}, {"P", 80},
       {"[", 219}, {"]", 221}});
  // Tab ends at 60 + 675 = 735, and the row begins 45 later at 780. Its 12 keys end their pitch at
  // 780 + 12 × 480 = 6540, where backslash starts.
  keys.push_back({"\\", 220, 6540, kRow2, 735, kKey, false});
  Nav(keys, kRow2, 0, "Del", 46);
  Nav(keys, kRow2, 1, "End", 35);
  Nav(keys, kRow2, 2, "Pg Down", 34);
  Pad(keys, kRow2, 0, "7", 103);
  Pad(keys, kRow2, 1, "8", 104);
  Pad(keys, kRow2, 2, "9", 105);
  // The tall + covers rows 2 and 3, which is why row 3 has no pad key in column 3.
  Pad(keys, kRow2, 3, "+", 107, kNavKey, kTall);

  keys.push_back({"CAPS", 20, kMain, kRow3, 975, kKey, false});
  Row(keys, kRow3, 1080,
      {{"A", 65}, {"S", 83}, {"D", 68}, {"F", 70}, {"G", 71}, {"H", 72}, {"J", 74}, {"K", 75}, {"L", 76}, {";", 186},
       {"'", 222}});
  keys.push_back({"ENTER", 13, 6360, kRow3, 915, kKey, false});
  Pad(keys, kRow3, 0, "4", 100);
  Pad(keys, kRow3, 1, "5", 101);
  Pad(keys, kRow3, 2, "6", 102);

  keys.push_back({"SHIFT", 160, kMain, kRow4, 1215, kKey, false});
  Row(keys, kRow4, 1320,
      {{"Z", 90}, {"X", 88}, {"C", 67}, {"V", 86}, {"B", 66}, {"N", 78}, {"M", 77}, {",", 188}, {".", 190},
       {"/", 191}});
  keys.push_back({"SHIFT", 161, 6120, kRow4, 1155, kKey, false});
  // Only column 1 is used in this row, so Up sits directly above Down.
  Nav(keys, kRow4, 1, "Up", 38);
  Pad(keys, kRow4, 0, "1", 97);
  Pad(keys, kRow4, 1, "2", 98);
  Pad(keys, kRow4, 2, "3", 99);
  // Ent covers rows 4 and 5, so row 5 has no column-3 pad key. Pad Enter shares code 13 with the
  // main Enter.
  Pad(keys, kRow4, 3, "Ent", 13, kNavKey, kTall);

  // Bottom row, with room left where the logo and menu keys sit (they are not on the picture).
  keys.push_back({"CTRL", 162, kMain, kRow5, 975, kKey, false});
  keys.push_back({"ALT", 164, 1560, kRow5, 855, kKey, false});
  keys.push_back({"SPACE", 32, 2460, kRow5, 2475, kKey, false});
  keys.push_back({"ALT", 165, 4980, kRow5, 795, kKey, false});
  keys.push_back({"CTRL", 163, 6300, kRow5, 975, kKey, false});
  Nav(keys, kRow5, 0, "Left", 37);
  Nav(keys, kRow5, 1, "Down", 40);
  Nav(keys, kRow5, 2, "Right", 39);
  // The wide 0 spans pad columns 0 and 1 (495 + 540 = 1035), so the next key goes in column 2.
  Pad(keys, kRow5, 0, "0", 96, 1035);
  // Pad Del carries the decimal point code 110, not the navigation Del's 46.
  Pad(keys, kRow5, 2, "Del", 110);
  return keys;
}

}  // namespace

const std::vector<KeyCap>& KeyboardLayout() {
  // The function-local static is built once, and since C++11 its initialisation is thread-safe.
  static const std::vector<KeyCap> keys = Build();
  return keys;
}

}  // namespace hvxtest::windows
