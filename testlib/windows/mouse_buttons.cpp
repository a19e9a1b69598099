#include "testlib/windows/mouse_buttons.h"

#include <exception>

#include "runtime/error.h"
#include "runtime/numeric.h"
#include "testlib/testers/basTests/hardware_description.h"

namespace hvxtest::windows {
namespace {

constexpr int32_t kMice = 8;

}  // namespace

int32_t ButtonCountFromText(const std::optional<std::string>& text) {
  if (!text) return kAssumedMouseButtons;
  try {
    return hvx::CLng(*text);
  } catch (const hvx::RuntimeError&) {
    return kAssumedMouseButtons;
  }
}

int32_t DescribedMouseButtons() {
  try {
    // The text of the last BUTTONSNO element among the children of the description's root.
    const basTests::DescriptionOutcome mice =
        basTests::DescribeComponent(kMice, 0, {"/node()[1]/*[local-name()='BUTTONSNO'][last()]"});
    if (!mice.described) return kAssumedMouseButtons;
    return ButtonCountFromText(mice.values.front());
  } catch (const std::exception&) {
    // No hardware description (HalvexDisc or one of its functions missing): as if it failed.
    return kAssumedMouseButtons;
  }
}

}  // namespace hvxtest::windows
