// Which key of the picture a key event stands for.
#include <gtest/gtest.h>

#include <Qt>
#include <set>

#include "testlib/windows/key_codes.h"
#include "testlib/windows/keyboard_layout.h"

namespace hvxtest::windows {
namespace {

struct CodeCase {
  const char* label;
  KeyIdentity key;
  int32_t code;
};

constexpr uint32_t Kernel(uint32_t key) { return XkbKeyCode(key); }

class KeyCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(KeyCodes, MapToThePicturesCode) {
  EXPECT_EQ(VirtualKeyCode(GetParam().key), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, KeyCodes,
    ::testing::Values(
        // Modifiers by side, from the physical key.
        CodeCase{"LeftShift", {Qt::Key_Shift, false, Kernel(42), 0}, 160},
        CodeCase{"RightShift", {Qt::Key_Shift, false, Kernel(54), 0}, 161},
        CodeCase{"LeftCtrl", {Qt::Key_Control, false, Kernel(29), 0}, 162},
        CodeCase{"RightCtrl", {Qt::Key_Control, false, Kernel(97), 0}, 163},
        CodeCase{"LeftAlt", {Qt::Key_Alt, false, Kernel(56), 0}, 164},
        CodeCase{"RightAltAsAltGr", {Qt::Key_AltGr, false, Kernel(100), 0}, 165},
        // Both Enter keys are 13.
        CodeCase{"MainEnter", {Qt::Key_Return, false, Kernel(28), 0}, 13},
        CodeCase{"PadEnter", {Qt::Key_Enter, true, Kernel(96), 0}, 13},
        // The place counts, not what Shift or the layout makes of it.
        CodeCase{"ShiftedDigitIsTheDigit", {Qt::Key_Exclam, false, Kernel(2), 0}, 49},
        CodeCase{"OtherLayoutLetterIsThePlace", {Qt::Key_Udiaeresis, false, Kernel(26), 0}, 219},
        // The pad follows Num Lock.
        CodeCase{"PadSevenNumLockOn", {Qt::Key_7, true, Kernel(71), 0}, 103},
        CodeCase{"PadSevenNumLockOffIsHome", {Qt::Key_Home, true, Kernel(71), 0}, 36},
        CodeCase{"PadPointNumLockOn", {Qt::Key_Period, true, Kernel(83), 0}, 110},
        CodeCase{"PadPointNumLockOffIsDelete", {Qt::Key_Delete, true, Kernel(83), 0}, 46},
        CodeCase{"PadFiveNumLockOffIsClear", {Qt::Key_Clear, true, Kernel(76), 0}, 12},
        CodeCase{"PadMinusIgnoresNumLock", {Qt::Key_Minus, true, Kernel(74), 0}, 109},
        // Keys that are not on the picture.
        CodeCase{"LogoKey", {Qt::Key_Meta, false, Kernel(125), 0}, 91},
        CodeCase{"MenuKey", {Qt::Key_Menu, false, Kernel(127), 0}, 93},
        // Without a key code: what the key types, and the side from the key symbol.
        CodeCase{"NoCodeLetter", {Qt::Key_Q, false, 0, 0}, 81},
        CodeCase{"NoCodeReturn", {Qt::Key_Return, false, 0, 0}, 13},
        CodeCase{"NoCodePadEnter", {Qt::Key_Enter, true, 0, 0}, 13},
        CodeCase{"NoCodePadDigit", {Qt::Key_7, true, 0, 0}, 103},
        CodeCase{"NoCodeBacktab", {Qt::Key_Backtab, false, 0, 0}, 9},
        CodeCase{"NoCodeRightShiftBySymbol", {Qt::Key_Shift, false, 0, 0xffe2}, 161},
        CodeCase{"NoCodeAltGrBySymbol", {Qt::Key_AltGr, false, 0, 0xfe03}, 165},
        CodeCase{"NoCodeModifierWithoutSideIsNoKey", {Qt::Key_Shift, false, 0, 0}, 0},
        CodeCase{"NoCodeShiftedSymbolIsNoKey", {Qt::Key_Exclam, false, 0, 0}, 0},
        CodeCase{"UnknownKeyCodeFallsBackToTheKey", {Qt::Key_F5, false, Kernel(240), 0}, 116}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(KeyCodesScanCodeOff, ReadsTheKeyInstead) {
  // A platform whose key codes are not XKB ones: the code is ignored.
  EXPECT_EQ(VirtualKeyCode({Qt::Key_A, false, Kernel(16), 0}, false), 65);
}

// Every key of the picture can be reached by a physical key, so the test can be completed.
TEST(KeyCodesCoverage, EveryKeyOfThePictureHasAPhysicalKey) {
  std::set<int32_t> reached;
  for (uint32_t kernelKey = 1; kernelKey < 248; ++kernelKey)
    reached.insert(VirtualKeyCode({0, false, Kernel(kernelKey), 0}));
  // With Num Lock off the pad reaches the navigation codes too; they are reached directly here.
  std::set<int32_t> missing;
  for (const KeyCap& cap : KeyboardLayout())
    if (!reached.count(cap.code)) missing.insert(cap.code);
  EXPECT_TRUE(missing.empty()) << "first missing code: " << *missing.begin();
}

TEST(KeyboardLayoutTable, HoldsTheHundredAndOneKeysWithBothEntersSharingACode) {
  const auto& keys = KeyboardLayout();
  ASSERT_EQ(keys.size(), 101u);
  std::multiset<int32_t> codes;
  for (const KeyCap& cap : keys) codes.insert(cap.code);
  EXPECT_EQ(codes.count(13), 2u);
  EXPECT_EQ(std::set<int32_t>(codes.begin(), codes.end()).size(), 100u);
  // Side-specific modifiers only, never the generic 16, 17, 18.
  for (int32_t generic : {16, 17, 18}) EXPECT_EQ(codes.count(generic), 0u);
  for (int32_t sided : {160, 161, 162, 163, 164, 165}) EXPECT_EQ(codes.count(sided), 1u);
  // No two keys overlap inside the window's client area.
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_LE(keys[i].left + keys[i].width, 11445) << keys[i].caption;
    for (size_t j = i + 1; j < keys.size(); ++j) {
      const bool apart = keys[i].left + keys[i].width <= keys[j].left || keys[j].left + keys[j].width <= keys[i].left ||
                         keys[i].top + keys[i].height <= keys[j].top || keys[j].top + keys[j].height <= keys[i].top;
      EXPECT_TRUE(apart) << keys[i].caption << " overlaps " << keys[j].caption;
    }
  }
}

}  // namespace
}  // namespace hvxtest::windows
