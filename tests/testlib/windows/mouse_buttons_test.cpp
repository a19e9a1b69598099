// The mouse's button count from the hardware description, and how the clicks window uses it.
#include "testlib/windows/frm_mouse_clicks.h"
#include "testlib/windows/mouse_buttons.h"
#include "tests/testlib/windows/windows_fixture.h"

namespace hvxtest::windows::testing {
namespace {

// Each case pairs the text the mice description might give with the count it must yield; an absent
// text (std::nullopt) is kept apart from the empty string "", and each of the two must fall back
// to 2.
struct TextCase {
  const char* label;
  std::optional<std::string> text;
  int32_t buttons;
};

class ButtonCountText : public ::testing::TestWithParam<TextCase> {};

// The cases fix the rules. Blanks around the digits are allowed (" 5 " gives 5) and zero counts as
// a real answer. Missing text, empty text, words and a number beyond int32_t ("99999999999"
// exceeds 2147483647) all give 2.
TEST_P(ButtonCountText, ReadsAWholeNumberAndOtherwiseAssumesTwo) {
  EXPECT_EQ(ButtonCountFromText(GetParam().text), GetParam().buttons);
}

INSTANTIATE_TEST_SUITE_P(Windows, ButtonCountText,
                         ::testing::Values(TextCase{"Three", "3", 3}, TextCase{"Two", "2", 2},
                                           TextCase{"Zero", "0", 0}, TextCase{"Blanks", " 5 ", 5},
                                           TextCase{"Missing", std::nullopt, 2}, TextCase{"Empty", "", 2},
                                           TextCase{"NotANumber", "many", 2},
                                           TextCase{"TooLarge", "99999999999", 2}),
                         [](const auto& info) { return std::string(info.param.label); });

struct DescriptionCase {
  const char* label;
  const char* xml;  // nullptr: the description call fails
  int32_t buttons;
};

class DescribedButtons : public ::testing::TestWithParam<DescriptionCase> {};

// The FakeMiceDisc lives only for this case, and its destructor clears the library override.
// Calls() equal to 1 shows that one DescribedMouseButtons call asks the description exactly once.
TEST_P(DescribedButtons, ComeFromTheMiceDescription) {
  FakeMiceDisc disc;
  disc.Describe(GetParam().xml);
  EXPECT_EQ(DescribedMouseButtons(), GetParam().buttons);
  EXPECT_EQ(disc.Calls(), 1);
}

// Only BUTTONSNO elements directly under the root count, and the last one wins (2 then 5 gives 5).
// A count nested in MOUSE is ignored. A missing count, a count that is not a number and a failed
// call each fall back to 2.
INSTANTIATE_TEST_SUITE_P(
    Windows, DescribedButtons,
    ::testing::Values(
        DescriptionCase{"ThreeButtons",
                        "<MICE><MOUSE><ID>1</ID></MOUSE><MICENO>1</MICENO><BUTTONSNO>3</BUTTONSNO></MICE>", 3},
        DescriptionCase{"TheLastCountWins", "<MICE><BUTTONSNO>2</BUTTONSNO><BUTTONSNO>5</BUTTONSNO></MICE>", 5},
        DescriptionCase{"OnlyTheRootsChildrenCount", "<MICE><MOUSE><BUTTONSNO>7</BUTTONSNO></MOUSE></MICE>", 2},
        DescriptionCase{"NoCount", "<MICE><MICENO>0</MICENO></MICE>", 2},
        DescriptionCase{"CountNotANumber", "<MICE><BUTTONSNO>three</BUTTONSNO></MICE>", 2},
        DescriptionCase{"DescriptionFails", nullptr, 2}),
    [](const auto& info) { return std::string(info.param.label); });

// A library path that cannot load still gives 2. The override is cleared even when the expectation
// fails, because EXPECT_EQ does not return early.
TEST(DescribedButtonsWithoutLibrary, AssumeTwo) {
  hvx::NativeLibrary::overridePath("HalvexDisc", "/nonexistent/libHalvexDisc.so");
  EXPECT_EQ(DescribedMouseButtons(), 2);
  hvx::NativeLibrary::clearOverrides();
}

// The clicks window reads the description at every load.
TEST(MouseClicksWindowButtons, ATwoButtonDescriptionEndsTheTestAtTheDoubleClick) {
  App();
  FakeMiceDisc disc;
  disc.Describe("<MICE><BUTTONSNO>2</BUTTONSNO></MICE>");
  // The form is given DescribedMouseButtons itself rather than a fixed number, so the second open
  // after the description changes shows the count is read again at load.
  FormHost host([](std::shared_ptr<FormState> state, QWidget* owner) {
    return new MouseClicksForm(state, owner, DescribedMouseButtons);
  });
  host.open();
  auto* form = static_cast<MouseClicksForm*>(host.form());
  EXPECT_EQ(form->mouseButtons(), 2);
  form->close();
  Settle();
  // The closed window has been let go by Settle, so the form is fetched again from the host after
  // reopening rather than reusing the old pointer.
  disc.Describe("<MICE><BUTTONSNO>3</BUTTONSNO></MICE>");
  host.open();
  form = static_cast<MouseClicksForm*>(host.form());
  EXPECT_EQ(form->mouseButtons(), 3);
  form->close();
  Settle();
}

}  // namespace
}  // namespace hvxtest::windows::testing
