// Message boxes of the shared helpers, mail recipients and the tool launchers.
#include <QFile>
#include <QFileInfo>
#include <unistd.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

#include "desk/main/bas_tools.h"
#include "desk/main/settings_store.h"
#include "desk/main/tool_launchers.h"
#include "platform/fakes/recording_ui.h"
#include "runtime/clock.h"
#include "runtime/error.h"

namespace hvx::desk {
namespace {

using platform::MessageIcon;
using platform::fakes::RecordingUi;
using platform::fakes::ScopedUi;

// ShowErrorMessage takes the title by reference and rewrites it: "Error" and the empty title both
// become the fixed product title, and any other title stays as given. The text follows the pattern
// "[form-procedure] Error no: number(description)". In each case checked the call returns true and
// the box shows the exclamation icon.
TEST(MessageBoxes, ErrorMessageTitleRuleAndText) {
  RecordingUi ui;
  ScopedUi scoped(ui);
  // given is a fresh copy on each pass, so the title variable can be rewritten without touching
  // the loop's list.
  for (const std::string given : {"Error", "", "Drive test"}) {
    std::string title = given;
    EXPECT_TRUE(ShowErrorMessage(title, "frmMain", "Form_Load", "File not found", 53));
    const std::string shown = given == "Drive test" ? "Drive test" : "Halvex";
    EXPECT_EQ(title, shown) << "the caller's variable follows the rule";
    EXPECT_EQ(ui.messageBoxes().back().title, shown);
    EXPECT_EQ(ui.messageBoxes().back().text, "[frmMain-Form_Load] Error no: 53(File not found)");
    EXPECT_EQ(ui.messageBoxes().back().icon, MessageIcon::kExclamation);
  }
  std::string title = "Error";
  // An empty description and number 0 still fill the pattern, which leaves empty parentheses.
  ShowErrorMessage(title, "frmMain", "Form_Load", "", 0);
  EXPECT_EQ(ui.messageBoxes().back().text, "[frmMain-Form_Load] Error no: 0()");
}

// ShowWarning follows the same title rule and uses the exclamation icon. ShowPlainMessage takes no
// title, shows the fixed title with no icon and offers a single OK button.
TEST(MessageBoxes, WarningAndPlainBox) {
  RecordingUi ui;
  ScopedUi scoped(ui);
  std::string title = "Error";
  EXPECT_TRUE(ShowWarning(title, "File not found: USBView"));
  EXPECT_EQ(title, "Halvex");
  EXPECT_EQ(ui.messageBoxes().back().title, "Halvex");
  EXPECT_EQ(ui.messageBoxes().back().icon, MessageIcon::kExclamation);
  ShowPlainMessage("Reports not implemented");
  EXPECT_EQ(ui.messageBoxes().back().title, "Halvex");
  EXPECT_EQ(ui.messageBoxes().back().icon, MessageIcon::kNone);
  EXPECT_EQ(ui.messageBoxes().back().buttons, platform::MessageButtons::kOk);
}

// Each list is trimmed as a whole and then split at semicolons. So "  a; b  " gives "a" and " b",
// and the inner part keeps its leading space. A semicolon at the end adds no entry and a blank
// list adds none, but two semicolons in a row keep an empty entry. The number records which
// argument the entry came from: 1, 2 or 3.
TEST(MailRecipients, ListsSplitAtSemicolonsWithoutTrimmingParts) {
  using R = MailRecipient;
  EXPECT_EQ(SplitMailRecipients("a@x;b@y;", "", ""), (std::vector<R>{{"a@x", 1}, {"b@y", 1}}));
  EXPECT_EQ(SplitMailRecipients("  a; b  ", "c", " d;"), (std::vector<R>{{"a", 1}, {" b", 1}, {"c", 2}, {"d", 3}}));
  EXPECT_EQ(SplitMailRecipients("", "   ", ""), (std::vector<R>{}));
  EXPECT_EQ(SplitMailRecipients("a;;b", "", ""), (std::vector<R>{{"a", 1}, {"", 1}, {"b", 1}}));
}

// Finds only the programs it was told about and records what it started.
class FakeStarter : public IProgramStarter {
 public:
  // findProgram looks names up by exact string and never searches PATH, so a full path must be a
  // key of its own to be found.
  std::map<std::string, std::string> installed;   // name -> path
  // One entry per successful start, in call order, holding the path and the arguments given.
  std::vector<std::pair<std::string, std::vector<std::string>>> started;
  // When set, startDetached reports failure and records nothing, like a program that is found but
  // will not run.
  bool refuseStart = false;
  std::optional<std::string> findProgram(const std::string& program) override {
    auto it = installed.find(program);
    if (it == installed.end()) return std::nullopt;
    return it->second;
  }
  bool startDetached(const std::string& path, const std::vector<std::string>& arguments) override {
    if (refuseStart) return false;
    started.emplace_back(path, arguments);
    return true;
  }
};

// With no program installed and an empty settings store, each launcher fails and writes its text
// into error. launcherFailureText gives the same text. The number after "Error:" differs per tool
// (1000 to 1004, 1010, 1011), and the joystick text carries none.
TEST(ToolLaunchers, FailureTextsWhenNothingIsInstalled) {
  struct Row {
    ToolId id;
    const char* text;
  } rows[] = {
      {ToolId::kSysInfo, "[StartSysInfo] Error: 1000, System Information Is Unavailable At This Time"},
      {ToolId::kEventViewer, "[StartEventViewer] Error: 1001, Event Viewer Is Unavailable At This Time"},
      {ToolId::kTaskManager, "[StartTaskManager] Error: 1002, Task Manager Is Unavailable At This Time"},
      {ToolId::kSysEdit, "[StartSysEdit] Error: 1003, System Edit Is Unavailable At This Time"},
      {ToolId::kPerfMonitor, "[StartPerfMonitor] Error: 1004, Performance Monitor Is Unavailable At This Time"},
      {ToolId::kScanDisk, "[StartScanDisk] Error: 1010, ScanDisk Is Unavailable At This Time"},
      {ToolId::kMSMouse, "[StartMSMouse] Error: 1011, MSMouse Is Unavailable At This Time"},
      {ToolId::kMSJoystick, "[StartMSJoystick] Error: MSJoystick Is Unavailable At This Time"},
  };
  FakeStarter starter;
  MemorySettingsStore settings;
  for (const Row& r : rows) {
    // A sentinel value: a launcher that left error unchanged would fail the comparison.
    std::string error = "untouched";
    EXPECT_FALSE(StartTool(r.id, error, &settings, starter));
    EXPECT_EQ(error, r.text);
    EXPECT_EQ(launcherFailureText(r.id), r.text);
  }
  // No failing launcher started anything.
  EXPECT_TRUE(starter.started.empty());
}

// Both counterparts are installed, but only the first in the tool's candidate order starts, with
// its argument mouse. A null settings pointer is accepted and the default candidates are used. On
// success, error keeps its earlier value.
TEST(ToolLaunchers, FirstInstalledCounterpartStartsWithItsArguments) {
  FakeStarter starter;
  starter.installed["gnome-control-center"] = "/usr/bin/gnome-control-center";
  starter.installed["xfce4-mouse-settings"] = "/usr/bin/xfce4-mouse-settings";
  std::string error = "untouched";
  EXPECT_TRUE(StartTool(ToolId::kMSMouse, error, nullptr, starter));
  EXPECT_EQ(error, "untouched");
  ASSERT_EQ(starter.started.size(), 1u);
  EXPECT_EQ(starter.started[0].first, "/usr/bin/gnome-control-center");
  EXPECT_EQ(starter.started[0].second, (std::vector<std::string>{"mouse"}));
}

// With every counterpart installed, each launcher starts its first one with its arguments.
TEST(ToolLaunchers, ArgumentsOfEachLaunchersFirstCounterpart) {
  struct Row {
    ToolId id;
    const char* program;
    std::vector<std::string> arguments;
  } rows[] = {
      {ToolId::kSysInfo, "hardinfo", {}},
      {ToolId::kEventViewer, "gnome-logs", {}},
      {ToolId::kTaskManager, "gnome-system-monitor", {}},
      {ToolId::kSysEdit, "gnome-text-editor", {}},
      {ToolId::kPerfMonitor, "gnome-system-monitor", {"--show-resources-tab"}},
      {ToolId::kScanDisk, "gnome-disks", {}},
      {ToolId::kMSMouse, "gnome-control-center", {"mouse"}},
      {ToolId::kMSJoystick, "jstest-gtk", {}},
  };
  // A fresh starter per tool keeps each row's started list to that tool alone. A candidate line is
  // a program followed by its arguments, and the text up to the first space is the program. When
  // there is no space, find returns npos and substr takes the whole line. The performance monitor
  // uses the same program as the task manager and differs only in its argument.
  for (const Row& r : rows) {
    FakeStarter starter;
    for (const std::string& line : toolSpec(r.id).candidates) {
      const std::string program = line.substr(0, line.find(' '));
      starter.installed[program] = "/usr/bin/" + program;
    }
    std::string error = "untouched";
    EXPECT_TRUE(StartTool(r.id, error, nullptr, starter)) << r.program;
    ASSERT_EQ(starter.started.size(), 1u) << r.program;
    EXPECT_EQ(starter.started[0].first, std::string("/usr/bin/") + r.program);
    EXPECT_EQ(starter.started[0].second, r.arguments) << r.program;
    EXPECT_EQ(error, "untouched");
  }
}

// The value stored under Settings/ToolEventViewer is a command line. The quoted part becomes one
// program path with its space, /opt/tools/my viewer, and the rest, --all, becomes the arguments.
// The default counterpart is also installed but is passed over.
TEST(ToolLaunchers, StoredCommandLineReplacesTheDefaults) {
  FakeStarter starter;
  starter.installed["gnome-logs"] = "/usr/bin/gnome-logs";
  starter.installed["/opt/tools/my viewer"] = "/opt/tools/my viewer";
  MemorySettingsStore settings;
  settings.SaveSetting("Settings", "ToolEventViewer", "\"/opt/tools/my viewer\" --all");
  std::string error;
  EXPECT_TRUE(StartTool(ToolId::kEventViewer, error, &settings, starter));
  ASSERT_EQ(starter.started.size(), 1u);
  EXPECT_EQ(starter.started[0].first, "/opt/tools/my viewer");
  EXPECT_EQ(starter.started[0].second, (std::vector<std::string>{"--all"}));
  // A stored program that is missing fails; the defaults are not tried behind the user's back.
  settings.SaveSetting("Settings", "ToolEventViewer", "/opt/none");
  // Clearing the record makes the emptiness check below cover only the second call.
  starter.started.clear();
  EXPECT_FALSE(StartTool(ToolId::kEventViewer, error, &settings, starter));
  EXPECT_EQ(error, "[StartEventViewer] Error: 1001, Event Viewer Is Unavailable At This Time");
  EXPECT_TRUE(starter.started.empty());
}

// Being found is not enough: a start that fails gives the same text as a missing program.
TEST(ToolLaunchers, ProgramThatCannotStartFailsWithItsText) {
  FakeStarter starter;
  starter.installed["gnome-disks"] = "/usr/bin/gnome-disks";
  starter.refuseStart = true;
  std::string error;
  EXPECT_FALSE(StartTool(ToolId::kScanDisk, error, nullptr, starter));
  EXPECT_EQ(error, "[StartScanDisk] Error: 1010, ScanDisk Is Unavailable At This Time");
}

// StartOutsideProgram first looks for the tool's copy under the given program folder, and only
// when that copy is absent for the installed counterpart. A tool with neither raises RuntimeError
// 53, whose description names the missing file, USBView.
TEST(OutsidePrograms, ProgramFolderCopyFirstThenCounterpartElseFileNotFound) {
  FakeStarter starter;
  starter.installed["/opt/halvex/NetCardTool/HalvexNet"] = "/opt/halvex/NetCardTool/HalvexNet";
  starter.installed["nm-connection-editor"] = "/usr/bin/nm-connection-editor";
  StartOutsideProgram(ToolId::kNetCardTool, "/opt/halvex", nullptr, starter);
  ASSERT_EQ(starter.started.size(), 1u);
  EXPECT_EQ(starter.started[0].first, "/opt/halvex/NetCardTool/HalvexNet");

  starter.installed.erase("/opt/halvex/NetCardTool/HalvexNet");
  StartOutsideProgram(ToolId::kNetCardTool, "/opt/halvex", nullptr, starter);
  EXPECT_EQ(starter.started.back().first, "/usr/bin/nm-connection-editor");

  try {
    StartOutsideProgram(ToolId::kUsbViewer, "/opt/halvex", nullptr, starter);
    // Reached only when no exception came out of the call.
    FAIL() << "a missing USB viewer must raise";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 53);
    EXPECT_EQ(e.description(), "File not found: USBView");
  }
}

// This test uses a real ProcessStarter and a shell script that writes its first argument into a
// marker file; only the owner may run the script. The temporary folder goes first on PATH for one
// findProgram call, and PATH is restored before any check, so a failing assertion cannot leave it
// changed. findProgram returns the full path for a name on PATH. It returns nothing for an unknown
// name or a missing absolute path, and an existing absolute path as given.
TEST(ProcessStarter, FindsExecutablesOnPathAndStartsThem) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString marker = dir.filePath("started");
  const QString script = dir.filePath("halvex-fake-tool");
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(marker).toUtf8());
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  // getenv returns null when PATH is unset, and the empty string is used then.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.path().toStdString() + ":" + oldPath).c_str(), 1);
  ProcessStarter starter;
  const auto found = starter.findProgram("halvex-fake-tool");
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, script.toStdString());
  EXPECT_FALSE(starter.findProgram("halvex-no-such-tool-anywhere"));
  EXPECT_FALSE(starter.findProgram(dir.filePath("missing").toStdString()));
  EXPECT_EQ(starter.findProgram(script.toStdString()), script.toStdString());

  // The script writes hello plus a newline, and trimmed drops the newline.
  ASSERT_TRUE(starter.startDetached(*found, {"hello"}));
  // The detached program runs on its own; wait for its mark (for up to thirty seconds).
  for (int i = 0; i < 1500 && QFileInfo(marker).size() == 0; ++i) usleep(20000);
  // A file that does not exist yet also reports size 0, so the loop waits for both the creation
  // and the first write. If the mark never comes, the open or the comparison fails.
  QFile mark(marker);
  ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
  EXPECT_EQ(mark.readAll().trimmed(), "hello");
}

}  // namespace
}  // namespace hvx::desk

namespace hvx::desk {
namespace {

// A clock whose second moves on after a given number of readings.
class SteppingClock : public IClock {
 public:
  // readingsPerSecond_ is how many readings share one second. It must not be 0, since now()
  // divides by it.
  explicit SteppingClock(int readingsPerSecond) : readingsPerSecond_(readingsPerSecond) {}
  // Reading n, counting from 1, shows second 58 plus n / readingsPerSecond in integer division.
  // With 4, readings 1 to 3 show 58 and reading 4 shows 59. Past 59 the time jumps to midnight
  // starting the next day, so second 60 never appears.
  DateTime now() const override {
    ++readings;
    DateTime t{2024, 3, 7, 23, 59, 58};
    t.second += readings / readingsPerSecond_;
    if (t.second > 59) t = {2024, 3, 8, 0, 0, 0};
    return t;
  }
  // Elapsed time comes from the real steady clock; only the calendar reading is stepped.
  std::chrono::steady_clock::time_point steadyNow() const override { return std::chrono::steady_clock::now(); }
  // It is mutable because now() is const yet counts its calls, and the tests read the count
  // afterwards.
  mutable int readings = 0;

 private:
  int readingsPerSecond_;
};

// With four readings per second the second changes after four readings with no real waiting, which
// the 900 ms bound checks. setClock is cleared right after the call, before any check.
TEST(WaitOneSecond, ReturnsAtTheNextChangeOfTheClocksSecond) {
  SteppingClock clock(4);
  setClock(&clock);
  const auto start = std::chrono::steady_clock::now();
  WaitOneSecond();
  setClock(nullptr);
  // Started on reading 1 (second 58); the second changed at reading 4.
  EXPECT_EQ(clock.readings, 4);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

// At a million readings per second the second never changes during the test, yet WaitOneSecond
// still returns. The checks allow 1.9 to 3 seconds of real time.
TEST(WaitOneSecond, AClockThatStandsStillDoesNotHoldTheStart) {
  SteppingClock clock(1000000);
  setClock(&clock);
  const auto start = std::chrono::steady_clock::now();
  WaitOneSecond();
  setClock(nullptr);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_LT(waited, std::chrono::milliseconds(3000));
}

}  // namespace
}  // namespace hvx::desk
