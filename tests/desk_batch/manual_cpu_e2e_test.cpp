// The manual processor window against the real processor library: whatever register selection
// the window accepts, the library serves, so a healthy processor is never reported as failed;
// and one run through the real engine, tester and test window ends "OK" in the session log.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QListWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "desk/testrun/frm_test.h"
#include "desk/testrun/manual/frm_test_cpu.h"
#include "desk/testrun/manual/manual_checks.h"
#include "platform/fakes/recording_ui.h"
#include "runtime/native_binding.h"
#include "tests/desk_starters/starter_support.h"
#include "tests/desk_testrun/test_support.h"

namespace hvx::desk {
namespace {

// The library's export for a function of the window; the register tests take no second value
// and no operation.
int32_t runExport(int32_t code, int32_t value1, int32_t value2, int32_t registers, int32_t operation) {
  using Two = int32_t(int32_t, int32_t);
  using Four = int32_t(int32_t, int32_t, int32_t, int32_t);
  static const NativeFunction<Two> reg16("HalvexCPU", "HVX_CPUTest16BitsRegisters");
  static const NativeFunction<Two> reg32("HalvexCPU", "HVX_CPUTest32BitsRegisters");
  static const NativeFunction<Two> mmxReg("HalvexCPU", "HVX_CPUTestMMXRegisters");
  static const NativeFunction<Four> math16("HalvexCPU", "HVX_CPUTest16BitsMathOps");
  static const NativeFunction<Four> math32("HalvexCPU", "HVX_CPUTest32BitsMathOps");
  static const NativeFunction<Four> logic16("HalvexCPU", "HVX_CPUTest16BitsLogicalOps");
  static const NativeFunction<Four> logic32("HalvexCPU", "HVX_CPUTest32BitsLogicalOps");
  static const NativeFunction<Four> mmxOps("HalvexCPU", "HVX_CPUTestMMXOps");
  switch (code) {
    case 0x400: return reg16(value1, registers);
    case 0x800: return reg32(value1, registers);
    case 0x40000: return mmxReg(value1, registers);
    case 0x1000: return math16(value1, value2, registers, operation);
    case 0x2000: return math32(value1, value2, registers, operation);
    case 0x8000: return logic16(value1, value2, registers, operation);
    case 0x10000: return logic32(value1, value2, registers, operation);
    case 0x80000: return mmxOps(value1, value2, registers, operation);
    default: ADD_FAILURE() << "no export for code " << code; return 0;
  }
}

TEST(ManualProcessorChecks, EverySelectionTheWindowAcceptsPassesOnAHealthyProcessor) {
  // The library of the program folder, as HVXTest binds it.
  const char* bin = std::getenv("HVX_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  NativeLibrary::overridePath("HalvexCPU", std::string(bin) + "/libHalvexCPU.so");
  for (const CpuFunction& function : CpuFunctions()) {
    if (function.registers.empty()) continue;   // floating point and strings take no registers
    const std::vector<std::string> operations = function.operations.empty() ? std::vector<std::string>{""}
                                                                            : function.operations;
    for (size_t op = 0; op < operations.size(); ++op) {
      const std::string& operation = operations[op];
      const int operationIndex = function.operations.empty() ? -1 : static_cast<int>(op);
      int accepted = 0;
      for (int subset = 0; subset < (1 << function.registers.size()); ++subset) {
        std::vector<int> selected;
        for (size_t bit = 0; bit < function.registers.size(); ++bit)
          if (subset & (1 << bit)) selected.push_back(static_cast<int>(bit));
        const CpuCheck check = CheckCpuManualTest(function.name, operation, operationIndex, selected, "6", "3");
        if (!check.arguments) {
          EXPECT_FALSE(check.message.empty());
          continue;
        }
        ++accepted;
        const CpuManualArguments& a = *check.arguments;
        EXPECT_EQ(runExport(a.code, a.value1.toLong(), a.value2.toLong(), a.registerMask, a.operationMask), 1)
            << function.name << " " << operation << " registers " << a.registerMask;
      }
      // Every operation can be run with some selection.
      EXPECT_GT(accepted, 0) << function.name << " " << operation;
    }
  }
  NativeLibrary::clearOverrides();
}

// This machine's cores, two at most.
int32_t coresToUse() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::min(2, CPU_COUNT(&set));
}

std::vector<std::string> lines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

TEST(ManualProcessorRun, ARegisterTestRunsOnlyWithARegisterAndThenPasses) {
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi(ui);
  const std::filesystem::path folder = testing::scratchFolder("manual_cpu_e2e");
  testing::FakeMachine machine;
  machine.cores = coresToUse();
  ManualWindowServices services;
  services.hardware = &machine;
  services.runOptions.window.sessionLogPath = (folder / "SessionLog.log.txt").string();
  frmTestCPU window(services);
  window.show();

  int windows = 0;
  QTimer user;   // closes the test window once its run has ended
  user.setInterval(20);
  QObject::connect(&user, &QTimer::timeout, [&] {
    frmTest* test = gfrmTest();
    if (test == nullptr || !test->isVisible() || test->runState() != frmTest::RunState::kEnded) return;
    ++windows;
    test->imgAbort()->click();
  });
  user.start();
  window.cboFunctions()->setCurrentIndex(0);   // "Test 16 Bits Registers"
  window.txtValue1()->setText("1234");
  window.Image1_Click();                       // no register: refused before anything runs
  EXPECT_EQ(windows, 0);
  EXPECT_EQ(ui.messageBoxes().size(), 1u);
  window.lstRegisters()->item(0)->setSelected(true);
  window.Image1_Click();                       // returns once the test window has closed
  user.stop();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  EXPECT_EQ(windows, 1);
  ASSERT_EQ(ui.messageBoxes().size(), 1u) << ui.messageBoxes().back().text;
  EXPECT_EQ(ui.messageBoxes()[0].text, kSelectRegister);
  const std::vector<std::string> session = lines(folder / "SessionLog.log.txt");
  ASSERT_EQ(session.size(), 1u);
  const std::string name = "Test 16 bits registers";
  EXPECT_EQ(session[0].substr(0, 2 + 45 + 10), "  " + name + std::string(45 - name.size(), ' ') + "OK        ")
      << session[0];
}

}  // namespace
}  // namespace hvx::desk
