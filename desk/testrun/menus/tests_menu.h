#pragma once
// The main window's Tests and Batch testing menus: each kind's submenu opens the kind's test
// page, ticks the chosen tests, asks for a drive or an adapter where the kind needs one and
// starts the run through the page's own starter (the page's test log is left as it was); the
// manual test windows, the session log and the batch windows open from here too.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desk/pages/page_host.h"
#include "desk/testrun/batch/frm_batch_file.h"
#include "desk/testrun/launch/main_window_test_runs.h"
#include "desk/testrun/manual/manual_run.h"

namespace hvx::desk {

// One kind's submenu: its control array, page, picker and the label of its error box.
struct TestsMenuKind {
  const char* control;   // "mnuTestsProcessor"
  int32_t pageId;
  int32_t driveType;     // 0: no drive picker
  bool adapterPicker;    // items 0 and 3 ask for an adapter
  const char* errorLabel;
};
const std::vector<TestsMenuKind>& TestsMenuKinds();
const TestsMenuKind* TestsMenuKindOf(const std::string& control);

// The items of the Tests and Batch testing menus that are not a kind's test.
enum class TestsMenuItem { kSessionLog, kManualProcessor, kManualMemory, kManualDrive, kBatchFull, kBatchQuick,
                           kBatchOpen, kBatchNew };
// The item a menu path and caption name ("&Batch testing", "&Full testing"); nullopt for others.
std::optional<TestsMenuItem> TestsMenuItemOf(const std::string& menu, const std::string& caption);

class TestsMenuCommands {
 public:
  struct Services {
    PageHost* host = nullptr;              // required
    MainWindowTestRuns* runs = nullptr;    // required: the page starters and the network boxes
    IHardwareFacade* hardware = nullptr;   // cores, drives, adapters
    QWidget* owner = nullptr;
    std::string programFolder;             // full.bt and quick.bt
    std::string sessionLogPath;            // "": the session log of the per-user data folder
    ManualWindowServices manual;           // hardware filled in from above when null
    frmBatchFile::Services batch;          // hardware filled in from above when null
    // The user's answers; null: the pickers and the open dialog.
    std::function<int32_t(int32_t driveType)> pickDrive;
    std::function<int32_t(const std::vector<std::string>& names)> pickNetcard;
    std::function<std::string()> selectBatchFile;
    // Shows a window modally (the manual windows, the log viewer); null: exec().
    std::function<void(QDialog&)> showModal;
  };

  static constexpr const char* kCannotLoadPage = "Cannot load the requested page.";
  static constexpr const char* kNoSSSE3 = "Processor does not support this test";
  static constexpr const char* kNoNetCard = "No net card selected.";
  static constexpr const char* kFullMissing = "Cannot find the Full batch testing file";
  static constexpr const char* kQuickMissing = "Cannot find the Quick batch testing file";
  static constexpr int kPageWaitSeconds = 10;

  explicit TestsMenuCommands(Services services);

  // A kind's submenu item (0 run all, 1 select, 3 and up one test). False when it failed (the
  // error box was shown) or nothing was run.
  bool Click(const std::string& control, int index);
  // The hidden items of the Tests menu that open a page by themselves.
  void mnuTestsItem_Click(int index);
  void mnuTestBatchItem_Click(int index);
  void mnuTestCompManual_Click(int index);
  void mnuTestsSessionLog_Click();
  void Click(TestsMenuItem item);

  // Opens a batch window over the main window, loading `path` ("" for a new batch).
  void openBatchWindow(const std::string& path);
  // Batch windows opened from the menu that are still open.
  std::vector<QPointer<frmBatchFile>> batchWindows() const;
  // What every batch window opened from here is given.
  const frmBatchFile::Services& batchServices() const { return services_.batch; }
  // What every manual test window opened from here is given.
  const ManualWindowServices& manualServices() const { return services_.manual; }

 private:
  // Pushes the page and waits, without spinning, until it is filled in (at most 10 seconds on
  // the steady clock).
  bool openPageAndWait(int32_t pageId);
  void tickBoxes(const TestsMenuKind& kind, int index, int32_t cores);
  bool pickDrive(const TestsMenuKind& kind, std::string& error, bool& cancelled);
  bool pickAdapter(std::string& error, bool& cancelled);
  void showModal(QDialog& dialog);

  Services services_;
  std::vector<QPointer<frmBatchFile>> batchWindows_;
};

}  // namespace hvx::desk
