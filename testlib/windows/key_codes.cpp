#include "testlib/windows/key_codes.h"

#include <QGuiApplication>
#include <Qt>
#include <array>
#include <utility>

namespace hvxtest::windows {
namespace {

// Kernel key numbers (linux/input-event-codes.h) and the virtual-key code of the key at that
// place on a 101-key US keyboard. The numeric pad's keys give their Num Lock on codes here.
constexpr std::pair<uint32_t, int32_t> kByKernelKey[] = {
    {1, 27},                                                                             // Esc
    {2, 49}, {3, 50}, {4, 51}, {5, 52}, {6, 53}, {7, 54}, {8, 55}, {9, 56}, {10, 57}, {11, 48},  // 1 … 9, 0
    {12, 189}, {13, 187}, {14, 8}, {15, 9},                                              // - = Backspace Tab
    {16, 'Q'}, {17, 'W'}, {18, 'E'}, {19, 'R'}, {20, 'T'}, {21, 'Y'}, {22, 'U'}, {23, 'I'}, {24, 'O'}, {25, 'P'},
    {26, 219}, {27, 221}, {28, 13}, {29, 162},                                           // [ ] Enter LeftCtrl
    {30, 'A'}, {31, 'S'}, {32, 'D'}, {33, 'F'}, {34, 'G'}, {35, 'H'}, {36, 'J'}, {37, 'K'}, {38, 'L'},
    {39, 186}, {40, 222}, {41, 192}, {42, 160}, {43, 220},                               // ; ' ` LeftShift backslash
    {44, 'Z'}, {45, 'X'}, {46, 'C'}, {47, 'V'}, {48, 'B'}, {49, 'N'}, {50, 'M'},
    {51, 188}, {52, 190}, {53, 191}, {54, 161}, {55, 106}, {56, 164}, {57, 32}, {58, 20},  // , . / RShift pad* LAlt Space Caps
    {59, 112}, {60, 113}, {61, 114}, {62, 115}, {63, 116}, {64, 117}, {65, 118}, {66, 119}, {67, 120}, {68, 121},
    {69, 144}, {70, 145},                                                                // Num Lock, Scroll Lock
    {71, 103}, {72, 104}, {73, 105}, {74, 109}, {75, 100}, {76, 101}, {77, 102}, {78, 107},  // pad 7 8 9 - 4 5 6 +
    {79, 97}, {80, 98}, {81, 99}, {82, 96}, {83, 110},                                   // pad 1 2 3 0 .
    {86, 226},                                                                           // the extra key of 102-key boards
    {87, 122}, {88, 123},                                                                // F11, F12
    {96, 13}, {97, 163}, {98, 111}, {99, 44}, {100, 165},                                // pad Enter, RCtrl, pad /, Print, RAlt
    {102, 36}, {103, 38}, {104, 33}, {105, 37}, {106, 39}, {107, 35}, {108, 40}, {109, 34}, {110, 45}, {111, 46},
    {119, 19},                                                                           // Pause
    {125, 91}, {126, 92}, {127, 93},                                                     // left/right logo key, menu key
};

// The pad's digit and point keys, which stand for navigation keys while Num Lock is off.
bool IsNumLockedPadKey(uint32_t kernelKey) { return (kernelKey >= 71 && kernelKey <= 83 && kernelKey != 74 && kernelKey != 78); }

// What the navigation keys (and the pad's keys with Num Lock off) report.
int32_t NavigationCode(int qtKey) {
  switch (qtKey) {
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Clear: return 12;
    default: return 0;
  }
}

int32_t ByScanCode(const KeyIdentity& key) {
  if (key.scanCode < 8) return 0;
  const uint32_t kernelKey = key.scanCode - 8;
  for (const auto& [number, code] : kByKernelKey) {
    if (number != kernelKey) continue;
    if (IsNumLockedPadKey(kernelKey)) {
      if (const int32_t navigation = NavigationCode(key.qtKey)) return navigation;
    }
    return code;
  }
  return 0;
}

// X key symbols of the modifiers, which tell the left key from the right one.
int32_t SidedModifier(const KeyIdentity& key) {
  switch (key.keySymbol) {
    case 0xffe1: return 160;  // Shift_L
    case 0xffe2: return 161;  // Shift_R
    case 0xffe3: return 162;  // Control_L
    case 0xffe4: return 163;  // Control_R
    case 0xffe9: return 164;  // Alt_L
    case 0xffea:              // Alt_R
    case 0xfe03: return 165;  // ISO_Level3_Shift (AltGr)
    default: return 0;        // no side known: the key cannot be placed
  }
}

int32_t ByQtKey(const KeyIdentity& key) {
  const int k = key.qtKey;
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;  // the letters' codes are their capitals
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return key.keypad ? 96 + (k - Qt::Key_0) : k;
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return 112 + (k - Qt::Key_F1);
  if (const int32_t navigation = NavigationCode(k)) return navigation;
  switch (k) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Space: return 32;
    case Qt::Key_Print:
    case Qt::Key_SysReq: return 44;
    case Qt::Key_ScrollLock: return 145;
    case Qt::Key_Pause: return 19;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_QuoteLeft: return 192;
    case Qt::Key_Minus: return key.keypad ? 109 : 189;
    case Qt::Key_Equal: return 187;
    case Qt::Key_BracketLeft: return 219;
    case Qt::Key_BracketRight: return 221;
    case Qt::Key_Backslash: return 220;
    case Qt::Key_Semicolon: return 186;
    case Qt::Key_Apostrophe: return 222;
    case Qt::Key_Comma: return key.keypad ? 110 : 188;
    case Qt::Key_Period: return key.keypad ? 110 : 190;
    case Qt::Key_Slash: return key.keypad ? 111 : 191;
    case Qt::Key_Asterisk: return key.keypad ? 106 : 0;
    case Qt::Key_Plus: return key.keypad ? 107 : 0;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return SidedModifier(key);
    default: return 0;
  }
}

}  // namespace

int32_t VirtualKeyCode(const KeyIdentity& key, bool useScanCode) {
  if (useScanCode && key.scanCode != 0) {
    if (const int32_t code = ByScanCode(key)) return code;
  }
  return ByQtKey(key);
}

bool PlatformGivesXkbKeyCodes() {
  const QString platform = QGuiApplication::platformName();
  // The offscreen platform has no keyboard of its own; what it delivers is synthesized with
  // XKB key codes.
  return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")) ||
         platform == QLatin1String("offscreen");
}

}  // namespace hvxtest::windows
