/*
 * Carries out the Tests menu. A test-page entry is found by its control name, its page is pushed
 * and awaited, and the page's boxes are ticked for the chosen index. A drive or a network adapter
 * is picked when the kind needs one, and then the page's runs start. The other items open the
 * manual windows modally, batch windows non-modally, or the session log viewer; services can
 * replace each dialog, the modal display and both pickers.
 */
#include "desk/testrun/menus/tests_menu.h"

#include "desk/testrun/batch/batch_test_file.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QTimer>
#include <filesystem>
#include <map>
#include <tuple>

#include "desk/main/bas_tools.h"
#include "desk/main/session_log.h"
#include "desk/pages/test_page_controls.h"
#include "desk/testrun/batch/batch_test_file.h"
#include "desk/testrun/manual/frm_test_cpu.h"
#include "desk/testrun/manual/frm_test_drv.h"
#include "desk/testrun/manual/frm_test_mem.h"
#include "desk/testrun/pickers/frm_log.h"
#include "desk/testrun/pickers/pickers.h"
#include "platform/media_player.h"
#include "platform/paths.h"
#include "runtime/error.h"

namespace hvx::desk {
namespace {

// A failed menu run: "[frmMain-<label>] Error no: 0(<text>)".
void showFailure(const TestsMenuKind& kind, const std::string& text) {
  std::string title;
  ShowErrorMessage(title, "frmMain", kind.errorLabel, text, 0);
}

}  // namespace

const std::vector<TestsMenuKind>& TestsMenuKinds() {
  // Each entry holds the control name, the page id, the drive type (0 for none), whether an
  // adapter is picked, and the label used in error boxes.
  static const std::vector<TestsMenuKind> kinds = {
      {"mnuTestsProcessor", 201, 0, false, "mnuTestsProcessor_Click"},
      {"mnuTestsMemory", 202, 0, false, "mnuTestsMemory_Click"},
      {"mnuTestsHardDrive", 203, kDriveFixed, false, "mnuTestsHardDrive_Click"},
      {"mnuTestsCDDVD", 204, kDriveCdRom, false, "mnuTestsCDVD_Click"},
      {"mnuTestsFloppy", 205, kDriveRemovable, false, "mnuTestsFloppy_Click"},
      {"mnuTestsVideo", 206, 0, false, "mnuTestsVideo_Click"},
      {"mnuTestsMonitor", 207, 0, false, "mnuTestsMonitor_Click"},
      {"mnuNetworkAdapterTests", 208, 0, true, "mnuNetworkAdapterTests_Click"},
      {"mnuTestsSound", 210, 0, false, "mnuTestsSound_Click"},
      {"mnuTestsKeyboard", 211, 0, false, "mnuTestsKeyboard_Click"},
      {"mnuTestsMouse", 212, 0, false, "mnuTestsMouse_Click"},
      {"mnuTestsSerial", 213, 0, false, "mnuTestsSerial_Click"},
  };
  return kinds;
}

const TestsMenuKind* TestsMenuKindOf(const std::string& control) {
  for (const TestsMenuKind& kind : TestsMenuKinds())
    if (control == kind.control) return &kind;
  return nullptr;
}

std::optional<TestsMenuItem> TestsMenuItemOf(const std::string& menu, const std::string& caption) {
  using I = TestsMenuItem;
  static const std::vector<std::tuple<const char*, const char*, I>> items = {
      {"&Tests", "View Session &Log", I::kSessionLog},
      {"&Tests/M&anual testing", "&Processor", I::kManualProcessor},
      {"&Tests/M&anual testing", "&Memory", I::kManualMemory},
      {"&Tests/M&anual testing", "&Drive", I::kManualDrive},
      {"&Batch testing", "&Full testing", I::kBatchFull},
      {"&Batch testing", "&Quick testing", I::kBatchQuick},
      {"&Batch testing", "&Open batch file", I::kBatchOpen},
      {"&Batch testing", "&New batch file", I::kBatchNew},
  };
  // The menu path and the caption must both match exactly, accelerator ampersands included.
  for (const auto& [itemMenu, itemCaption, item] : items)
    if (menu == itemMenu && caption == itemCaption) return item;
  return std::nullopt;
}

TestsMenuCommands::TestsMenuCommands(Services services) : services_(std::move(services)) {
  // A facade already set for the manual or batch windows is kept; only a missing one takes the
  // shared facade.
  if (!services_.manual.hardware) services_.manual.hardware = services_.hardware;
  if (!services_.batch.hardware) services_.batch.hardware = services_.hardware;
}

void TestsMenuCommands::showModal(QDialog& dialog) {
  if (services_.showModal)
    services_.showModal(dialog);
  else
    dialog.exec();
}

bool TestsMenuCommands::openPageAndWait(int32_t pageId) {
  PageHost& host = *services_.host;
  host.PushPage(pageId);
  // Ready means the page reports ready and is the page pushed, so an earlier page still shown does
  // not count.
  auto ready = [&] { return host.mbPageReady() && host.mlngPageID() == pageId; };
  if (ready()) return true;
  // The fill-in runs inside this wait; the loop sleeps between events and looks at the flag
  // after each of its short timer ticks.
  QEventLoop wait;
  QElapsedTimer elapsed;   // steady clock
  elapsed.start();
  QTimer tick;
  tick.setInterval(20);
  // The ready check runs every 20 ms until the page is ready or kPageWaitSeconds have passed;
  // readiness is read once more after the loop ends.
  QObject::connect(&tick, &QTimer::timeout, &wait, [&] {
    if (ready() || elapsed.elapsed() >= kPageWaitSeconds * 1000) wait.quit();
  });
  tick.start();
  wait.exec();
  return ready();
}

void TestsMenuCommands::tickBoxes(const TestsMenuKind& kind, int index, int32_t cores) {
  PageHost& host = *services_.host;
  const TestPageKind pageKind = testPageKindOf(kind.pageId);
  std::vector<Element> boxes = host.TestBoxes(pageKind);
  const bool processor = pageKind == TestPageKind::kProcessor;
  const bool network = pageKind == TestPageKind::kNetwork;
  std::vector<Element> coreBoxes = host.CoreBoxes();
  // setCores touches at most the first cores boxes and skips missing ones; with 4 cores and 8
  // boxes, boxes 4 to 7 are left as they are.
  auto setCores = [&](bool on) {
    for (int32_t core = 0; core < cores && core < static_cast<int32_t>(coreBoxes.size()); ++core)
      if (coreBoxes[static_cast<size_t>(core)]) coreBoxes[static_cast<size_t>(core)].setChecked(on);
  };
  // Core boxes and network boxes are cleared first, so only this call's choice stays ticked.
  if (processor) setCores(false);
  if (network)
    for (Element& box : boxes)
      if (box) box.setChecked(false);

  // Index 0 ticks each enabled box and unticks each disabled one.
  if (index == 0) {
    for (Element& box : boxes)
      if (box) box.setChecked(!box.disabled());
    if (network) {
      services_.runs->mchkNetcardReadTest_onclick();
      services_.runs->mchkNetcardWriteTest_onclick();
    }
  } else if (index >= 3) {
    // From index 3 on, one box is ticked alone: index 5 ticks box 2 and unticks the rest.
    const size_t chosen = static_cast<size_t>(index - 3);
    for (size_t i = 0; i < boxes.size(); ++i)
      if (boxes[i]) boxes[i].setChecked(i == chosen);
    if (network && index == 4) services_.runs->mchkNetcardReadTest_onclick();
    if (network && index == 5) services_.runs->mchkNetcardWriteTest_onclick();
  }
  // Index 1 only shows the page, so processor core boxes stay cleared.
  if (processor && index != 1) setCores(true);
}

bool TestsMenuCommands::pickDrive(const TestsMenuKind& kind, std::string& error, bool& cancelled) {
  int32_t driveNo = -1;
  if (services_.pickDrive) {
    driveNo = services_.pickDrive(kind.driveType);
  } else {
    frmSelectDrive picker(services_.hardware, services_.owner);
    picker.DriveType = kind.driveType;
    showModal(picker);
    driveNo = picker.DriveNo;
  }
  // A negative number from either picker means the user cancelled, and no error is set.
  if (driveNo < 0) {
    cancelled = true;
    return false;
  }
  // The run must go to the drive picked: a drive the page does not list stops it.
  Element list = services_.host->mcmbDrive();
  // Drive numbers count from A, so 2 gives 'C'; the first option whose first letter matches, in
  // either case, is selected.
  const char letter = static_cast<char>('A' + driveNo);
  if (list) {
    const std::vector<SelectOption> options = list.options();
    for (size_t i = 0; i < options.size(); ++i) {
      if (!options[i].text.empty() && std::toupper(static_cast<unsigned char>(options[i].text[0])) == letter) {
        list.setSelectedIndex(static_cast<int>(i));
        return true;
      }
    }
  }
  error = std::string("Drive ") + letter + ": is not in the drive list of the test page.";
  return false;
}

bool TestsMenuCommands::pickAdapter(std::string& error, bool& cancelled) {
  Element list = services_.host->mcmbNetcard();
  std::vector<std::string> names;
  if (list)
    for (const SelectOption& option : list.options()) names.push_back(option.text);
  if (names.empty()) {
    error = kNoNetCard;
    return false;
  }
  int32_t id = -1;
  if (services_.pickNetcard) {
    id = services_.pickNetcard(names);
  } else {
    frmSelectNetcard picker(services_.owner);
    for (const std::string& name : names) picker.cmbNetcard()->addItem(QString::fromStdString(name));
    picker.cmbNetcard()->setCurrentIndex(0);
    showModal(picker);
    id = picker.NetCardID;
  }
  // A cancelled or out-of-range choice resets the list to its first adapter.
  if (id < 0 || id >= static_cast<int32_t>(names.size())) {
    list.setSelectedIndex(0);
    cancelled = true;
    return false;
  }
  list.setSelectedIndex(id);
  return true;
}

bool TestsMenuCommands::Click(const std::string& control, int index) {
  const TestsMenuKind* kind = TestsMenuKindOf(control);
  // Index 2 and negative indexes are not handled and show nothing.
  if (kind == nullptr || index == 2 || index < 0) return false;
  std::string error;
  try {
    // Without a hardware facade the core count is 0, so no core box is ticked and the index 14
    // processor run is refused below.
    const int32_t cores = services_.hardware ? services_.hardware->GetCoresCount() : 0;
    if (!openPageAndWait(kind->pageId)) {
      showFailure(*kind, kCannotLoadPage);
      return false;
    }
    // What the sound page turns off is neither ticked nor run from here, and the user is told why.
    if (index != 1 && testPageKindOf(kind->pageId) == TestPageKind::kSound) {
      if (auto refusal = platform::soundTestRefusal(services_.hardware && services_.hardware->IsSoundCardPresent())) {
        showFailure(*kind, *refusal);
        return false;
      }
    }
    tickBoxes(*kind, index, cores);
    if (index == 1) return false;   // the page stays shown with its boxes
    // Fewer than two cores shows kNoSSSE3, after the boxes have already been ticked.
    if (kind->pageId == 201 && index == 14 && cores < 2) {
      showFailure(*kind, kNoSSSE3);
      return false;
    }
    bool cancelled = false;
    if (kind->driveType != 0 && !pickDrive(*kind, error, cancelled)) {
      if (!cancelled) showFailure(*kind, error);
      return false;
    }
    // An adapter is picked only for index 0, all boxes, and index 3, the first box alone.
    if (kind->adapterPicker && (index == 0 || index == 3) && !pickAdapter(error, cancelled)) {
      if (!cancelled) showFailure(*kind, error);
      return false;
    }
    // A false from StartTests falls through to the error box with the error it filled.
    if (services_.runs->StartTests(kind->pageId, error)) return true;
  } catch (...) {
    // Any exception after the lookup ends in the same error box, with the current error's
    // description.
    error = currentErrorInfo().description;
  }
  showFailure(*kind, error);
  return false;
}

void TestsMenuCommands::mnuTestsItem_Click(int index) {
  // Only these menu indexes push a page; every other index does nothing.
  static const std::map<int, int32_t> pages = {{8, 209}, {13, 214}, {14, 215}, {15, 216}, {16, 217}};
  const auto found = pages.find(index);
  if (found != pages.end()) services_.host->PushPage(found->second);
}

void TestsMenuCommands::openBatchWindow(const std::string& path) {
  auto* window = new frmBatchFile(services_.batch, services_.owner);
  // Each window deletes itself on close, and its QPointer in batchWindows_ then turns null.
  window->setAttribute(Qt::WA_DeleteOnClose, true);
  window->BatchFile(path);
  window->setModal(false);
  window->show();   // loads the file as it opens
  batchWindows_.emplace_back(window);
}

void TestsMenuCommands::mnuTestBatchItem_Click(int index) {
  auto shipped = [&](const char* file, const char* missing) {
    const std::string path = platform::joinPath(services_.programFolder, file);
    // Missing, or there but no batch file (a FIFO, a link to a device, a broken file): said
    // in words before any window opens.
    if (auto problem = shippedBatchFileProblem(path, missing)) {
      std::string title = "Error";
      ShowWarning(title, *problem);
      return;
    }
    openBatchWindow(path);
  };
  switch (index) {
    case 0: shipped("full.bt", kFullMissing); return;
    case 1: shipped("quick.bt", kQuickMissing); return;
    case 3: {
      std::string path;
      if (services_.selectBatchFile) {
        path = services_.selectBatchFile();
      } else {
        path = QFileDialog::getOpenFileName(services_.owner, QStringLiteral("Open batch test file"), QString(),
                                            QStringLiteral("Halvex Batch File (*.bt)"))
                   .toStdString();
      }
      // An empty path, as from a cancelled file dialog, opens no window.
      if (!path.empty()) openBatchWindow(path);
      return;
    }
    case 4: openBatchWindow(""); return;
    default: return;
  }
}

void TestsMenuCommands::mnuTestCompManual_Click(int index) {
  switch (index) {
    case 0: {
      // Each manual window lives on the stack for one modal showing, so each opening starts from a
      // new window.
      frmTestCPU window(services_.manual, services_.owner);
      showModal(window);
      return;
    }
    case 1: {
      frmTestMem window(services_.manual, services_.owner);
      showModal(window);
      return;
    }
    case 2: {
      frmTestDRV window(services_.manual, services_.owner);
      showModal(window);
      return;
    }
    default: return;
  }
}

void TestsMenuCommands::mnuTestsSessionLog_Click() {
  // An empty configured path falls back to the default session log path.
  const std::string path = services_.sessionLogPath.empty() ? sessionLogPath() : services_.sessionLogPath;
  // Judged and read in one go from the same descriptor: nothing is read by name again.
  const LogReading reading = ReadLog(path);
  if (!reading.problem.empty()) {
    std::string title;
    ShowWarning(title, reading.problem);
    return;
  }
  frmLog viewer(services_.owner);
  viewer.LogString = LogViewText(reading, false);
  viewer.CutNotice = LogCutNotice(reading);
  showModal(viewer);
}

void TestsMenuCommands::Click(TestsMenuItem item) {
  using I = TestsMenuItem;
  // Each item is mapped to the index its click handler expects; the batch indexes skip 2.
  switch (item) {
    case I::kSessionLog: mnuTestsSessionLog_Click(); return;
    case I::kManualProcessor: mnuTestCompManual_Click(0); return;
    case I::kManualMemory: mnuTestCompManual_Click(1); return;
    case I::kManualDrive: mnuTestCompManual_Click(2); return;
    case I::kBatchFull: mnuTestBatchItem_Click(0); return;
    case I::kBatchQuick: mnuTestBatchItem_Click(1); return;
    case I::kBatchOpen: mnuTestBatchItem_Click(3); return;
    case I::kBatchNew: mnuTestBatchItem_Click(4); return;
  }
}

std::vector<QPointer<frmBatchFile>> TestsMenuCommands::batchWindows() const {
  std::vector<QPointer<frmBatchFile>> open;
  // Closed batch windows, whose QPointer became null, are left out of the result.
  for (const QPointer<frmBatchFile>& window : batchWindows_)
    if (window) open.push_back(window);
  return open;
}

}  // namespace hvx::desk
