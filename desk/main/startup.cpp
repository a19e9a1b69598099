/*
 * Runs start-up as a fixed sequence of calls on the supplied IStartupSteps, then the first-run
 * wizard. The wizard loop walks page indexes while each shown page updates the shared,
 * process-wide WizardState. The loop reads that state back to choose the next index and to decide
 * when to stop.
 */
#include "desk/main/startup.h"

namespace hvx::desk {

WizardState& wizardState() {
  static WizardState state;
  return state;
}

int nextWizardIndex(int index, int16_t direction, bool remoteMode) {
  // In remote mode, Next goes 1 → 11 → 12 → 2, so pages 11 and 12 are slotted in before page 2.
  // Next on page 10 stays on page 10.
  if (direction == 2) {   // Next
    switch (index) {
      case 1: return remoteMode ? 11 : 2;
      case 10: return 10;
      case 11: return 12;
      case 12: return 2;
      default: return index + 1;
    }
  }
  if (direction == 1) {   // Back
    switch (index) {
      case 1: return 1;
      // Back from page 2 in remote mode retraces that detour: 2 → 12 → 11 → 1.
      case 2: return remoteMode ? 12 : 1;
      case 11: return 1;
      case 12: return 11;
      default: return index - 1;
    }
  }
  return index;
}

void RunStartupWizard(IStartupSteps& steps) {
  WizardState& state = wizardState();
  int index = 1;
  // Both fields are reset before the loop so a second run starts fresh. Direction 4 is neither
  // Back nor Next, so the index stays put until a page sets a direction.
  state.WizardStep = 1;
  state.WizardDirection = 4;
  while (state.WizardStep > 0 && state.WizardDirection != 0) {
    if (!steps.showWizardPage(index)) return;
    index = nextWizardIndex(index, state.WizardDirection, state.WizardRemoteMode);
  }
}

void Main(IStartupSteps& steps) {
  steps.deleteHddXmlFile();
  steps.loadSettings();
  // The current test window (gfrmTest) needs no clearing: it reads null until a window exists.
  steps.showSplash();
  steps.createHardwareConfiguration();
  steps.waitOneSecond();
  steps.createRemoteObjects();
  steps.recreateSessionLog();
  steps.createWindows();
  steps.loadMainWindow();
  steps.unloadSplash();
  steps.showMainWindow();
  // A wizard setting of "0" skips the tip as well. The tip appears only for the exact text "true".
  if (steps.startupWizardSetting() == "0") return;
  RunStartupWizard(steps);
  if (steps.startupTipsSetting() == "true") steps.showTipOfTheDay();
}

}  // namespace hvx::desk
