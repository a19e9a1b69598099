#pragma once
// Starting the outside tools of the Tools menu: on Linux each one starts the counterpart that
// is installed (looked up on PATH, or the command line stored in the settings under its key)
// and otherwise fails with the launcher's own text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desk/pages/main_window_services.h"

namespace hvx::desk {

// Finding and starting programs; tests put a fake in its place.
class IProgramStarter {
 public:
  virtual ~IProgramStarter() = default;
  // The full path of an executable: an absolute or relative path is checked as given, a bare
  // name is looked up on PATH; nullopt when there is none.
  virtual std::optional<std::string> findProgram(const std::string& program) = 0;
  // Starts the program without waiting for it; false when it could not be started.
  virtual bool startDetached(const std::string& path, const std::vector<std::string>& arguments) = 0;
};

// The real one, through QProcess and QStandardPaths.
class ProcessStarter final : public IProgramStarter {
 public:
  std::optional<std::string> findProgram(const std::string& program) override;
  bool startDetached(const std::string& path, const std::vector<std::string>& arguments) override;
};

enum class ToolId {
  kSysInfo, kEventViewer, kTaskManager, kSysEdit, kPerfMonitor, kScanDisk, kMSMouse, kMSJoystick,
  kUsbViewer, kNetCardTool,
};

struct ToolSpec {
  ToolId id;
  const char* launcher;      // "StartEventViewer"
  int code;                  // 0 when the launcher has none
  const char* toolText;      // "Event Viewer Is Unavailable At This Time"
  const char* settingsKey;   // key in section "Settings" holding a command line that replaces the defaults
  std::vector<std::string> candidates;   // command lines tried in order
};
const ToolSpec& toolSpec(ToolId id);

// "[StartEventViewer] Error: 1001, Event Viewer Is Unavailable At This Time"
std::string launcherFailureText(ToolId id);

// The launcher: True when a counterpart was started; otherwise False and strError = the
// failure text. `settings` may be null. A stored command line that is not empty is the only
// one tried.
bool StartTool(ToolId id, std::string& strError, ISettingsStore* settings, IProgramStarter& starter);

// The two outside programs of the Tools menu (the USB viewer and the network-card tool): the
// program folder's own copy first ("NetCardTool/HalvexNet"), then the installed counterpart.
// On failure a run-time error 53 "File not found: <program>" is raised, as a missing program
// file would.
void StartOutsideProgram(ToolId id, const std::string& programFolder, ISettingsStore* settings,
                         IProgramStarter& starter);

}  // namespace hvx::desk
