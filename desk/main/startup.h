#pragma once
// The start-up procedure: its steps in their order, the first-run wizard loop and the tip of
// the day. The steps themselves are supplied by the program (or by a test that records them).
#include <cstdint>
#include <string>

namespace hvx::desk {

// The wizard's process-wide state, moved by its pages.
struct WizardState {
  int16_t WizardStep = 1;
  int16_t WizardDirection = 4;   // 0 closed, 1 back, 2 next, 3 cancelled
  bool WizardRemoteMode = false;
};
WizardState& wizardState();

// Main's page index after a page closed with `direction` (1 back, 2 next); other directions
// keep the index. Index 12 shows frmWizard13.
int nextWizardIndex(int index, int16_t direction, bool remoteMode);

class IStartupSteps {
 public:
  virtual ~IStartupSteps() = default;
  virtual void deleteHddXmlFile() = 0;              // "XML_HDD.xml" cleared and made this run's dump
  virtual void loadSettings() = 0;                  // LoadGlobalSettings, LoadSnapshotSettings
  virtual void showSplash() = 0;                    // modeless, painted at once
  virtual void createHardwareConfiguration() = 0;   // gobjHardwareConfiguration
  virtual void waitOneSecond() = 0;
  virtual void createRemoteObjects() = 0;           // gobjRemote, gobjEvent
  virtual void recreateSessionLog() = 0;            // "SessionLog.log.txt" with its header
  virtual void createWindows() = 0;                 // frmMain and the wizard pages
  virtual void loadMainWindow() = 0;                // frmMain's Form_Load
  virtual void unloadSplash() = 0;
  virtual void showMainWindow() = 0;                // modeless
  virtual std::string startupWizardSetting() = 0;   // GlobalSettings.StartupWizard
  virtual std::string startupTipsSetting() = 0;     // "StartupTips", default "false"
  // Shows wizard page `index` modally over the main window; the page moves wizardState().
  // False when the page does not exist in this build: the wizard then ends.
  virtual bool showWizardPage(int index) = 0;
  virtual void showTipOfTheDay() = 0;               // modal over the main window
};

// Runs the start-up in its order. Returns once the main window is shown and the wizard and the
// tip (when they run) are done; the program then lives in the main window's event loop.
void Main(IStartupSteps& steps);

// The wizard loop alone (step 12).
void RunStartupWizard(IStartupSteps& steps);

}  // namespace hvx::desk
