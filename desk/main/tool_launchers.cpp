/*
 * Starts outside tools by ToolId. Each id maps to a row of a fixed table holding its launcher
 * name, error code, message, settings key and candidate command lines. A user-stored command line
 * replaces those candidates. The command lines are split into program and arguments, then tried in
 * order through IProgramStarter until one starts. StartTool turns failure into text, while
 * StartOutsideProgram first tries the program's own copy and throws when nothing starts.
 */
#include "desk/main/tool_launchers.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "desk/main/settings_store.h"
#include "platform/paths.h"
#include "runtime/error.h"

namespace hvx::desk {

std::optional<std::string> ProcessStarter::findProgram(const std::string& program) {
  const QString name = QString::fromStdString(program);
  // A name containing a slash is taken as a path and checked directly, with no PATH search. Any
  // other name is looked up on PATH.
  if (name.contains(QLatin1Char('/'))) {
    const QFileInfo info(name);
    if (info.isFile() && info.isExecutable()) return info.absoluteFilePath().toStdString();
    return std::nullopt;
  }
  const QString found = QStandardPaths::findExecutable(name);
  if (found.isEmpty()) return std::nullopt;
  return found.toStdString();
}

bool ProcessStarter::startDetached(const std::string& path, const std::vector<std::string>& arguments) {
  QStringList args;
  for (const std::string& a : arguments) args << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(path), args);
}

const ToolSpec& toolSpec(ToolId id) {
  static const std::vector<ToolSpec> specs = {
      {ToolId::kSysInfo, "StartSysInfo", 1000, "System Information Is Unavailable At This Time", "ToolSysInfo",
       {"hardinfo", "hardinfo2", "kinfocenter"}},
      {ToolId::kEventViewer, "StartEventViewer", 1001, "Event Viewer Is Unavailable At This Time",
       "ToolEventViewer", {"gnome-logs", "ksystemlog"}},
      {ToolId::kTaskManager, "StartTaskManager", 1002, "Task Manager Is Unavailable At This Time",
       "ToolTaskManager", {"gnome-system-monitor", "plasma-systemmonitor", "xfce4-taskmanager", "lxtask"}},
      {ToolId::kSysEdit, "StartSysEdit", 1003, "System Edit Is Unavailable At This Time", "ToolSysEdit",
       {"gnome-text-editor", "gedit", "kate", "mousepad"}},
      {ToolId::kPerfMonitor, "StartPerfMonitor", 1004, "Performance Monitor Is Unavailable At This Time",
       "ToolPerfMonitor", {"gnome-system-monitor --show-resources-tab", "plasma-systemmonitor", "xfce4-taskmanager"}},
      {ToolId::kScanDisk, "StartScanDisk", 1010, "ScanDisk Is Unavailable At This Time", "ToolScanDisk",
       {"gnome-disks", "partitionmanager"}},
      {ToolId::kMSMouse, "StartMSMouse", 1011, "MSMouse Is Unavailable At This Time", "ToolMouse",
       {"gnome-control-center mouse", "systemsettings kcm_mouse", "xfce4-mouse-settings"}},
      {ToolId::kMSJoystick, "StartMSJoystick", 0, "MSJoystick Is Unavailable At This Time", "ToolJoystick",
       {"jstest-gtk"}},
      {ToolId::kUsbViewer, "", 0, "", "ToolUSBView", {"usbview"}},
      {ToolId::kNetCardTool, "", 0, "", "ToolNetCard", {"nm-connection-editor"}},
  };
  for (const ToolSpec& spec : specs)
    if (spec.id == id) return spec;
  // An id missing from the table falls back to the first row, the system information tool.
  return specs.front();
}

std::string launcherFailureText(ToolId id) {
  const ToolSpec& spec = toolSpec(id);
  // For example, kScanDisk gives "[StartScanDisk] Error: 1010, ScanDisk Is Unavailable At This
  // Time". kMSJoystick, whose code is 0, gives the same form with no number.
  std::string text = std::string("[") + spec.launcher + "] Error: ";
  // The joystick launcher has no code of its own.
  if (spec.code != 0) text += std::to_string(spec.code) + ", ";
  return text + spec.toolText;
}

namespace {

std::vector<std::string> splitCommand(const std::string& commandLine) {
  std::vector<std::string> parts;
  // Quotes are honoured, so "gnome-system-monitor --show-resources-tab" becomes a program and one
  // argument.
  for (const QString& part : QProcess::splitCommand(QString::fromStdString(commandLine))) parts.push_back(part.toStdString());
  return parts;
}

std::vector<std::vector<std::string>> commandsOf(const ToolSpec& spec, ISettingsStore* settings) {
  std::vector<std::string> lines = spec.candidates;
  if (settings != nullptr) {
    const std::string stored = settings->GetSetting(kSectionSettings, spec.settingsKey, "");
    // A stored command replaces every default candidate rather than being tried first. An empty
    // stored value keeps the defaults.
    if (!stored.empty()) lines = {stored};
  }
  std::vector<std::vector<std::string>> commands;
  for (const std::string& line : lines) commands.push_back(splitCommand(line));
  return commands;
}

// Tries each command (program and arguments) in order; true once one started.
bool startFirst(const std::vector<std::vector<std::string>>& commands, IProgramStarter& starter) {
  // Each command is copied so that erasing the program name leaves the caller's list intact. A
  // program that is found but fails to start falls through to the next candidate.
  for (std::vector<std::string> parts : commands) {
    if (parts.empty()) continue;
    const auto path = starter.findProgram(parts.front());
    if (!path) continue;
    parts.erase(parts.begin());
    if (starter.startDetached(*path, parts)) return true;
  }
  return false;
}

}  // namespace

bool StartTool(ToolId id, std::string& strError, ISettingsStore* settings, IProgramStarter& starter) {
  try {
    if (startFirst(commandsOf(toolSpec(id), settings), starter)) return true;
  } catch (const std::exception&) {
    // A launcher never raises: any failure is its failure text.
  }
  // Reached both when no candidate started and when building or trying the commands threw.
  strError = launcherFailureText(id);
  return false;
}

void StartOutsideProgram(ToolId id, const std::string& programFolder, ISettingsStore* settings,
                         IProgramStarter& starter) {
  const ToolSpec& spec = toolSpec(id);
  std::vector<std::vector<std::string>> commands;
  // Every id other than kNetCardTool uses "USBView" as its own program name.
  const std::string ownName = id == ToolId::kNetCardTool ? "NetCardTool/HalvexNet" : "USBView";
  const bool stored = settings != nullptr && !settings->GetSetting(kSectionSettings, spec.settingsKey, "").empty();
  // The program's own copy is tried first only when no command is stored and a program folder is
  // known.
  if (!stored && !programFolder.empty()) {
    commands.push_back({platform::joinPath(programFolder, ownName)});
  }
  for (auto& command : commandsOf(spec, settings)) commands.push_back(std::move(command));
  // The error names the program's own copy even when only the candidates from the table or the
  // stored command were tried.
  if (!startFirst(commands, starter)) throw RuntimeError(kErrFileNotFound, "File not found: " + ownName);
}

}  // namespace hvx::desk
