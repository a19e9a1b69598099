#pragma once
// The texts of the message boxes a test's user interface recorded, in order.
#include <string>
#include <vector>

#include "platform/fakes/recording_ui.h"

namespace hvx::desk::testing {

inline std::vector<std::string> boxTexts(const platform::fakes::RecordingUi& ui) {
  std::vector<std::string> out;
  for (const auto& box : ui.messageBoxes()) out.push_back(box.text);
  return out;
}

}  // namespace hvx::desk::testing
