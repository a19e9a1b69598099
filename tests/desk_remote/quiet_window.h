#pragma once
// What the controller needs of a main window, in a test that has none: only the computer's name.
#include <string>

#include "desk/remote/cremote.h"

namespace hvx::desk::remote::testing {

struct QuietWindow : IRemoteWindow {
  void UpdateRemoteControls() override {}
  void SetComponentXml(const std::string&) override {}
  void EnableStatusTimer(bool) override {}
  void ArmServerRequestTimer() override {}
  void ArmActionTimer() override {}
  void UpdateProcessorMenu() override {}
  std::string ComputerName() override { return "controller"; }
};

}  // namespace hvx::desk::remote::testing
