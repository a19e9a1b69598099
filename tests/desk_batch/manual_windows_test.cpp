// The manual test windows: each box's check and message, and what a start queues (or the
// message it shows instead); the test window is replaced by a recording one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include "desk/testrun/manual/frm_test_cpu.h"
#include "desk/testrun/manual/frm_test_drv.h"
#include "desk/testrun/manual/frm_test_mem.h"
#include "desk/testrun/manual/manual_checks.h"
#include "platform/fakes/recording_ui.h"
#include "tests/desk_batch/box_texts.h"
#include "tests/desk_batch/modal_box_ui.h"
#include "tests/desk_starters/starter_support.h"
#include "tests/support/tab_walk.h"

namespace hvx::desk {
namespace {

using testing::FakeMachine;

// Each case feeds one box's text to CheckMemoryBox and expects either an accepted value with no
// message or no value with one message. The expected values show how fractions round: halves go to
// the even neighbour, so "12.5" gives 12 and "13.5" gives 14, while "1e1" is read as 10. "1e12"
// does not fit the 32-bit value, and it gives kInvalidParameter rather than kPercentRange.
TEST(ManualChecks, MemoryBoxes) {
  struct Case {
    MemoryBox box;
    const char* text;
    // Empty when the box refuses its text.
    std::optional<int32_t> value;
    // Empty when the text is accepted.
    std::string message;
  };
  const std::vector<Case> cases = {
      {MemoryBox::kPercent, "12.5", 12, ""},
      {MemoryBox::kPercent, "13.5", 14, ""},
      {MemoryBox::kPercent, "1e1", 10, ""},
      {MemoryBox::kPercent, "abc", std::nullopt, kValueIsNotNumber},
      {MemoryBox::kPercent, "0", std::nullopt, kPercentRange},
      {MemoryBox::kPercent, "250", std::nullopt, kPercentRange},
      {MemoryBox::kPercent, "1e12", std::nullopt, kInvalidParameter},
      {MemoryBox::kByteTest, "255", 255, ""},
      {MemoryBox::kByteTest, "300", std::nullopt, kInvalidParameter},
      {MemoryBox::kByteTest, "-1", std::nullopt, kInvalidParameter},
      {MemoryBox::kMaxErrors, "8", 8, ""},
      {MemoryBox::kMaxErrors, "1000", std::nullopt, kMaxErrorsRange},
      {MemoryBox::kMaxErrors, "", std::nullopt, kValueIsNotNumber},
  };
  // SCOPED_TRACE puts the box text on any failure, because several cases share a box and a
  // message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const MemoryBoxCheck check = CheckMemoryBox(c.box, c.text);
    EXPECT_EQ(check.value, c.value);
    EXPECT_EQ(check.message, c.message);
  }
}

// Only whether CheckDriveBox returns an empty message is compared, except for the non-numeric
// track case below. "3e9" is above the 32-bit range and is refused like "0" and "12abc". "2000000"
// is refused for a track even though it fits.
TEST(ManualChecks, DriveBoxes) {
  struct Case {
    DriveBox box;
    const char* text;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{{DriveBox::kFileLength, "64000", true},
                                         {DriveBox::kFileLength, "0", false},
                                         {DriveBox::kFileLength, "3e9", false},
                                         {DriveBox::kFileLength, "12abc", false},
                                         {DriveBox::kNoCompars, "1", true},
                                         {DriveBox::kNoCompars, "-5", false},
                                         {DriveBox::kTrack, "0", true},
                                         {DriveBox::kTrack, "2000000", false}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CheckDriveBox(c.box, c.text).empty(), c.ok);
  }
  // A non-numeric track gives exactly kMustBeNumeric, the same text the drive window test expects
  // for "letters".
  EXPECT_EQ(CheckDriveBox(DriveBox::kTrack, "x"), kMustBeNumeric);
}

// Worked masks: registerMask sets bit i for each selected row i, so {0, 2} gives 1 + 4 = 5, {0, 3}
// gives 9, and {3, 7} gives 8 + 128 = 136. operationMask is 1 << opIndex, so INC at 6 gives 64,
// SHL at 9 gives 512, and PSRLW at 10 gives 1024. Register tests carry operationMask 0 and an
// int16 zero as value 2. Value "1.5" is expected to round to 2. FPU and string functions take no
// registers, so their mask is 0.
TEST(ManualChecks, ProcessorValues) {
  const std::string m16 = "ERROR : Value 1 must be a integer number between -32768 and 32767";
  const std::string two16 = "ERROR : Value 1 and Value 2 must be two integer numbers between -32768 and 32767";
  const std::string two32 = "ERROR : Value 1 and Value 2 must be two integer numbers between -2147483648 and 2147483647";
  const std::string two8 = "ERROR : Value 1 and Value 2 must be two integer numbers between -128 and 127";
  using V = hvxtest::Variant;
  struct Case {
    const char* function;
    const char* operation;
    // -1 for a function without operations, as the register tests below use.
    int opIndex;
    std::vector<int> registers;
    std::string v1, v2;
    std::string message;
    // Compared only when message is empty.
    CpuManualArguments args;   // when no message
  };
  const std::vector<Case> cases = {
      {"Test 16 Bits Registers", "", -1, {0, 2}, "40000", "", m16, {}},
      {"Test 16 Bits Registers", "", -1, {0, 2}, "-32768", "", "", {0x400, V(int32_t(-32768)), V(int16_t(0)), 5, 0}},
      {"Test 16 Bits Math Operations", "ADD", 0, {0, 3}, "1.5", "7", "", {0x1000, V(int32_t(2)), V(int32_t(7)), 9, 1}},
      {"Test 16 Bits Math Operations", "ADD", 0, {}, "1", "", two16, {}},
      {"Test 16 Bits Math Operations", "INC", 6, {1}, "5", "", "", {0x1000, V(int32_t(5)), V(int32_t(0)), 2, 64}},
      // A division the processor would fault on says why, whatever the registers.
      {"Test 16 Bits Math Operations", "DIV", 4, {}, "10", "0", kDivisionByZero, {}},
      {"Test 32 Bits Math Operations", "IDIV", 5, {0, 1}, "10", "0", kDivisionByZero, {}},
      {"Test 16 Bits Math Operations", "IDIV", 5, {0, 1}, "-32768", "-1",
       "ERROR : -32768 divided by -1 does not fit in 16 bits", {}},
      {"Test 32 Bits Math Operations", "IDIV", 5, {0, 1}, "-2147483648", "-1",
       "ERROR : -2147483648 divided by -1 does not fit in 32 bits", {}},
      {"Test 16 Bits Math Operations", "DIV", 4, {0, 2}, "-32768", "-1", "",
       {0x1000, V(int32_t(-32768)), V(int32_t(-1)), 5, 16}},
      {"Test FPU Operations", "FIDIV", 6, {}, "3", "0", kDivisionByZero, {}},
      {"Test 32 Bits Math Operations", "SHL", 9, {0, 2}, "1", "3", "", {0x2000, V(int32_t(1)), V(int32_t(3)), 5, 512}},
      {"Test FPU Operations", "FIDIV", 6, {}, "3.5", "2", two32, {}},
      {"Test FPU Operations", "FIDIV", 6, {}, "3", "2", "", {0x20000, V(3.0), V(2.0), 0, 64}},
      {"Test FPU Operations", "FSQRT", 9, {}, "2", "", "", {0x20000, V(2.0), V(0.0), 0, 512}},
      {"Test MMX Operations", "PADDB", 0, {}, "100", "200", two8, {}},
      {"Test MMX Operations", "PSRLW", 10, {3, 7}, "1", "2", "", {0x80000, V(int32_t(1)), V(int32_t(2)), 136, 1024}},
      // Registers the processor library would refuse (its refusal reads as a failed
      // processor): none for a register test, not a pair it serves for an operation.
      {"Test 16 Bits Registers", "", -1, {}, "1234", "", kSelectRegister, {}},
      {"Test 32 Bits Registers", "", -1, {}, "1234", "", kSelectRegister, {}},
      {"Test MMX Registers", "", -1, {}, "1234", "", kSelectRegister, {}},
      {"Test MMX Registers", "", -1, {7}, "1234", "", "", {0x40000, V(int32_t(1234)), V(int16_t(0)), 128, 0}},
      {"Test 32 Bits Math Operations", "INC", 6, {}, "5", "", kSelectRegister, {}},
      {"Test 16 Bits Logical Operations", "NOT", 3, {}, "5", "", kSelectRegister, {}},
      {"Test 32 Bits Logical Operations", "NOT", 3, {1, 3}, "5", "", "", {0x10000, V(int32_t(5)), V(int32_t(0)), 10, 8}},
      {"Test 16 Bits Math Operations", "ADD", 0, {}, "1", "2", "ERROR : Select two registers for ADD", {}},
      {"Test 16 Bits Logical Operations", "XOR", 2, {0, 1, 2}, "1", "2", "ERROR : Select two registers for XOR", {}},
      {"Test 16 Bits Math Operations", "MUL", 2, {1, 2}, "6", "3",
       "ERROR : Select two registers for MUL: AX and BX, AX and CX or AX and DX", {}},
      {"Test 32 Bits Math Operations", "DIV", 4, {0, 3}, "6", "3",
       "ERROR : Select two registers for DIV: EAX and EBX or EAX and ECX", {}},
      {"Test 16 Bits Math Operations", "SHR", 8, {0, 1}, "6", "3",
       "ERROR : Select two registers for SHR: AX and CX, BX and CX or CX and DX", {}},
      {"Test 16 Bits Math Operations", "SHR", 8, {1, 2}, "6", "3", "", {0x1000, V(int32_t(6)), V(int32_t(3)), 6, 256}},
      {"Test MMX Operations", "PADDD", 2, {5}, "1", "2", "ERROR : Select two registers for PADDD", {}},
      {"Test String Operations", "MOVSB", 2, {}, "", "", "ERROR : Value 1 must be a string with length greater than 0", {}},
      {"Test String Operations", "CMPSB", 3, {}, "abc", "",
       "ERROR : Value 1 and Value 2 must be two strings with length greater than 0", {}},
      {"Test String Operations", "CMPSB", 3, {}, std::string(256, 'x'), "y",
       "ERROR : Value 1 and Value 2 must be strings of at most 255 bytes", {}},
      {"Test String Operations", "SCASB", 4, {}, "ab", "b", "", {0x4000, V("ab"), V("b"), 0, 16}},
  };
  // Refused cases must carry no arguments. Accepted cases compare every argument field, including
  // the Variant type: value2 of a register test is int16, and FPU values are double.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + c.operation + " " + c.v1 + " " + c.v2);
    const CpuCheck check = CheckCpuManualTest(c.function, c.operation, c.opIndex, c.registers, c.v1, c.v2);
    EXPECT_EQ(check.message, c.message);
    if (!c.message.empty()) {
      EXPECT_FALSE(check.arguments);
      continue;
    }
    // ASSERT rather than EXPECT, because the lines below dereference the arguments.
    ASSERT_TRUE(check.arguments);
    EXPECT_EQ(check.arguments->code, c.args.code);
    EXPECT_EQ(check.arguments->value1, c.args.value1);
    EXPECT_EQ(check.arguments->value2, c.args.value2);
    EXPECT_EQ(check.arguments->registerMask, c.args.registerMask);
    EXPECT_EQ(check.arguments->operationMask, c.args.operationMask);
  }
  // A function typed into the list: nothing checked, nothing queued.
  const CpuCheck typed = CheckCpuManualTest("Test Something", "", -1, {}, "x", "y");
  EXPECT_FALSE(typed.arguments);
  EXPECT_TRUE(typed.message.empty());
}

// The windows under test get a runWindow that records each engine instead of opening a test
// window. queued() then reads back what a start put into that engine, and texts() returns the
// message boxes recorded by ui_.
class ManualWindows : public ::testing::Test {
 protected:
  ManualWindowServices services() {
    ManualWindowServices s;
    s.hardware = &machine_;
    // Each start that reaches the run hands its engine here. The lambda checks that the options
    // never ask to forward the log comment, then keeps the engine for inspection.
    s.runWindow = [this](QWidget*, const std::shared_ptr<hvxtest::CTestMain>& engine, const TestRunOptions& options) {
      EXPECT_FALSE(options.forwardLogComment);
      engines_.push_back(engine);
      return std::string();
    };
    return s;
  }
  // The one queued test's parameters as "KEY=value".
  std::vector<std::string> queued(size_t run) const {
    std::vector<std::string> out;
    const auto& tests = engines_.at(run)->Tests();
    if (tests->Count() == 0) return out;
    const auto test = tests->ItemByIdx(1);
    out.push_back("code=" + std::to_string(test->Code()));
    const auto params = test->Parameters();
    for (int32_t i = 1; i <= params->Count(); ++i)
      out.push_back(params->ItemByIdx(i)->Name() + "=" + params->ItemByIdx(i)->Value().toString());
    return out;
  }
  std::vector<std::string> texts() const { return testing::boxTexts(ui_); }

  platform::fakes::RecordingUi ui_;
  // Declared after ui_, so member order constructs it from an already built ui_.
  platform::fakes::ScopedUi scopedUi_{ui_};
  FakeMachine machine_;
  // Holding the shared pointers keeps each engine alive after the window's call returns, so tests
  // can read the queue later.
  std::vector<std::shared_ptr<hvxtest::CTestMain>> engines_;
};

// The default boxes queue code 16384 with 90, 0 and 8. "170.5" rounds to 170, halves going to the
// even neighbour as in the box checks.
TEST_F(ManualWindows, MemoryStartChecksEveryBoxAgainAndQueuesTheValues) {
  frmTestMem window(services());
  window.imgAlloc_Click();
  ASSERT_EQ(engines_.size(), 1u);
  EXPECT_EQ(queued(0), (std::vector<std::string>{"code=16384", "MEMPERCENT=90", "BYTETEST=0", "MAXERR=8"}));
  // Values still being typed count: the start checks the box whose focus has not left it.
  window.txtPercent()->setText("50");
  window.txtByteTest()->setText("170.5");
  window.imgAlloc_Click();
  ASSERT_EQ(engines_.size(), 2u);
  EXPECT_EQ(queued(1), (std::vector<std::string>{"code=16384", "MEMPERCENT=50", "BYTETEST=170", "MAXERR=8"}));
  // A bad box stops the start with its message.
  window.txtMaxErrors()->setText("1000");
  window.imgAlloc_Click();
  EXPECT_EQ(engines_.size(), 2u);
  EXPECT_EQ(texts(), std::vector<std::string>{kMaxErrorsRange});
}

// On the fake machine c: is preselected. Function 2 disables the file length and compare count
// boxes, yet the queue still carries all three box values, with d: queued as DRVNO=3.
TEST_F(ManualWindows, DriveStartSendsEveryBoxAndTheChosenDrive) {
  frmTestDRV window(services());
  EXPECT_EQ(window.drvDrive()->currentText(), "c:");   // A:, C:, D:, E: on the fake machine
  window.cboTestType()->setCurrentIndex(2);            // "Test Seek Track"
  EXPECT_FALSE(window.txtFileLength()->isEnabled());
  EXPECT_FALSE(window.txtNoCompars()->isEnabled());
  EXPECT_TRUE(window.txtTrack()->isEnabled());
  window.drvDrive()->setCurrentText("d:");
  window.imgTestDRV_Click();
  ASSERT_EQ(engines_.size(), 1u);
  EXPECT_EQ(queued(0), (std::vector<std::string>{"code=4096", "DRVNO=3", "FILELEN=64000", "NRCOMP=1", "TRACKNO=1"}));
  window.cboTestType()->setCurrentIndex(0);
  // 101.5 rounds to 102 here, so the same half-to-even rule applies to drive boxes. FILELEN is the
  // third entry, after code and DRVNO.
  window.txtFileLength()->setText("101.5");
  window.imgTestDRV_Click();
  ASSERT_EQ(engines_.size(), 2u);
  EXPECT_EQ(queued(1).at(2), "FILELEN=102");
  window.txtFileLength()->setText("letters");
  window.imgTestDRV_Click();
  EXPECT_EQ(engines_.size(), 2u);
  EXPECT_EQ(texts(), std::vector<std::string>{kMustBeNumeric});
}

// While the remote link is up the drive window sends its test as the drive record of the
// drive's kind, carrying the manual code and every box's value, queues nothing here and shows
// the test window, which follows the run there.
TEST_F(ManualWindows, DriveStartWhileConnectedSendsTheDriveRecordOfTheDrivesKind) {
  // The link is marked up, so starts go to the recording link instead of the local queue.
  testing::RecordingStarterLink link;
  link.up = true;
  ManualWindowServices s = services();
  s.remote = &link;
  frmTestDRV window(s);
  struct Case {
    const char* drive;
    int function;
    std::string record;
  };
  // Record fields traced from the cases: the function index selects 1024, 2048 or 4096; the drive
  // gives 0 for a:, 2 for c:, 3 for d: and 4 for e:; then come the compare count 7, the file
  // length 4096 and the track 9. The record's name follows the drive's kind on the fake machine: a
  // hard disk, a CD or a floppy.
  const std::vector<Case> cases = {
      {"c:", 0, "AddHDDTest(0, 1024, 2, 7, 0, 4096, 9)"},
      {"d:", 1, "AddHDDTest(0, 2048, 3, 7, 0, 4096, 9)"},
      {"e:", 2, "AddCDTest(0, 4096, 4, 7, 0, 4096, 9)"},
      {"a:", 0, "AddFDDTest(0, 1024, 0, 7, 0, 4096, 9)"},
  };
  window.txtFileLength()->setText("4096");
  window.txtNoCompars()->setText("7");
  window.txtTrack()->setText("9");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    window.cboTestType()->setCurrentIndex(c.function);
    window.drvDrive()->setCurrentText(c.drive);
    window.imgTestDRV_Click();
    ASSERT_FALSE(link.sent.empty());
    EXPECT_EQ(link.sent.back(), std::vector<std::string>{c.record});
    ASSERT_FALSE(engines_.empty());
    // A test window still opens and records an engine, but its queue is empty because the run
    // happens remotely.
    EXPECT_EQ(engines_.back()->Tests()->Count(), 0);   // nothing queued here
  }
  EXPECT_EQ(link.sent.size(), cases.size());
  // Each sent record is followed by exactly one wait for an answer.
  EXPECT_EQ(link.answerWaits, static_cast<int>(cases.size()));
  EXPECT_EQ(engines_.size(), cases.size());   // one test window per run
  EXPECT_TRUE(texts().empty());
}

// The memory and processor tests have no record in the test request: while the link is up
// their windows say so and run nothing, here or there; with the link down they run here.
TEST_F(ManualWindows, MemoryAndProcessorStartsWhileConnectedAreRefused) {
  testing::RecordingStarterLink link;
  link.up = true;
  ManualWindowServices s = services();
  s.remote = &link;
  frmTestMem memory(s);
  frmTestCPU cpu(s);
  // findText picks the function by its caption, so the case does not depend on the list order.
  cpu.cboFunctions()->setCurrentIndex(cpu.cboFunctions()->findText("Test 32 Bits Registers"));
  cpu.txtValue1()->setText("1234");
  cpu.lstRegisters()->item(0)->setSelected(true);
  memory.imgAlloc_Click();
  cpu.Image1_Click();
  EXPECT_TRUE(link.sent.empty());
  EXPECT_TRUE(engines_.empty());
  // Both windows show the same refusal, and neither opens a test window.
  EXPECT_EQ(texts(), std::vector<std::string>(2, ManualRun::kNotOnTestedComputer));
  // With the link down, the same two starts run locally, each with one queued test.
  link.up = false;
  memory.imgAlloc_Click();
  cpu.Image1_Click();
  ASSERT_EQ(engines_.size(), 2u);
  EXPECT_EQ(queued(0).at(0), "code=16384");
  EXPECT_EQ(engines_[1]->Tests()->Count(), 1);
  EXPECT_TRUE(link.sent.empty());
}

// Choosing a function reshapes the window. FPU disables the register list and lists 10 operations;
// the register tests use the EAX-first list for 32 bits and disable value 2.
TEST_F(ManualWindows, ProcessorWindowFollowsTheFunctionAndQueuesOnEveryCore) {
  frmTestCPU window(services());
  auto choose = [&](const char* function) { window.cboFunctions()->setCurrentIndex(window.cboFunctions()->findText(function)); };
  choose("Test FPU Operations");
  EXPECT_FALSE(window.lstRegisters()->isEnabled());
  EXPECT_EQ(window.lstOperations()->count(), 10);
  choose("Test 32 Bits Registers");
  EXPECT_TRUE(window.lstRegisters()->isEnabled());
  EXPECT_EQ(window.lstRegisters()->item(0)->text(), "EAX");
  EXPECT_FALSE(window.txtValue2()->isEnabled());

  choose("Test 16 Bits Math Operations");
  window.txtValue2()->setText("9");
  // Selecting a one-value operation disables value 2 and clears its text. Switching back to SUB
  // re-enables the box, and it stays empty.
  window.lstOperations()->setCurrentRow(6);   // "INC": one value
  EXPECT_FALSE(window.txtValue2()->isEnabled());
  EXPECT_EQ(window.txtValue2()->text(), "");
  window.lstOperations()->setCurrentRow(1);   // "SUB": two values again, empty
  EXPECT_TRUE(window.txtValue2()->isEnabled());
  // 40000 is outside the 16-bit range, so the start is refused with one message and no engine.
  window.txtValue1()->setText("40000");
  window.txtValue2()->setText("1");
  window.Image1_Click();
  EXPECT_TRUE(engines_.empty());
  EXPECT_EQ(texts().size(), 1u);
  window.txtValue1()->setText("300");
  window.lstRegisters()->item(0)->setSelected(true);
  window.lstRegisters()->item(1)->setSelected(true);
  // Rows 0 and 1 give TESTREG=3, and SUB at row 1 gives TESTOP=2. Code 4096 is the 0x1000 of
  // 16-bit math.
  window.Image1_Click();
  ASSERT_EQ(engines_.size(), 1u);
  const auto test = engines_[0]->Tests()->ItemByIdx(1);
  EXPECT_EQ(test->Code(), 0x1000);
  // The queued test's core equals the fake machine's core count.
  EXPECT_EQ(test->Core(), machine_.cores);
  EXPECT_EQ(queued(0), (std::vector<std::string>{"code=4096", "TESTVAL1=300", "TESTVAL2=1", "TESTREG=3", "TESTOP=2"}));
}

// The windows shown and driven with the mouse and the keyboard; message boxes take the
// activation from the window as real ones do.
class ShownManualWindows : public ManualWindows {
 protected:
  void show(QWidget& window) {
    window.show();
    // An ASSERT in a void helper ends only the helper, so a caller continues after a failed
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, testing::ModalBoxUi::kActivationMs));
  }
  // Finds the picture by object name and clicks it as a mouse would. The processEvents afterwards
  // lets a check deferred by the focus change post its message before the caller looks.
  static void click(QWidget& window, const char* picture) {
    auto* button = window.findChild<QToolButton*>(QString::fromUtf8(picture));
    ASSERT_NE(button, nullptr) << picture;
    QTest::mouseClick(button, Qt::LeftButton);
    // A check the focus change defers is posted by now: one pass runs it, with its message.
    QCoreApplication::processEvents();
  }
  // Clicks the row's centre inside the viewport, so selection goes through the view as for a real
  // click, not through setSelected.
  static void clickEntry(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }
  std::vector<std::string> modalTexts() const { return testing::boxTexts(modal_); }

  // In these tests messages are read from modal_, whose boxes take the activation from the window
  // as a real modal box does.
  testing::ModalBoxUi modal_;
  platform::fakes::ScopedUi scopedModal_{modal_};
};

// Each register test with no register selected adds one kSelectRegister message and queues
// nothing. Selecting AX by mouse then queues code 1024 with TESTREG=1 and operation 0, and the
// count stays at three messages.
TEST_F(ShownManualWindows, ARegisterTestWithoutARegisterIsRefusedNotFailed) {
  frmTestCPU window(services());
  show(window);
  for (const char* function : {"Test 16 Bits Registers", "Test 32 Bits Registers", "Test MMX Registers"}) {
    SCOPED_TRACE(function);
    window.cboFunctions()->setCurrentIndex(window.cboFunctions()->findText(function));
    window.txtValue1()->setText("1234");
    click(window, "Image1");
    EXPECT_TRUE(engines_.empty());   // nothing queued, no test window
    ASSERT_FALSE(modalTexts().empty());
    EXPECT_EQ(modalTexts().back(), kSelectRegister);
  }
  EXPECT_EQ(modalTexts().size(), 3u);
  window.cboFunctions()->setCurrentIndex(0);   // "Test 16 Bits Registers"
  clickEntry(window.lstRegisters(), 0);        // AX
  click(window, "Image1");
  ASSERT_EQ(engines_.size(), 1u);
  EXPECT_EQ(queued(0), (std::vector<std::string>{"code=1024", "TESTVAL1=1234", "TESTVAL2=0", "TESTREG=1", "TESTOP=0"}));
  EXPECT_EQ(modalTexts().size(), 3u);
}

TEST_F(ShownManualWindows, TextTypedIntoTheFunctionsBoxIsNeverAddedToTheList) {
  frmTestCPU window(services());
  show(window);
  QComboBox* functions = window.cboFunctions();
  functions->setFocus();
  functions->lineEdit()->selectAll();
  // Return in the editable combo box must not insert the typed text. The count stays at 10, but
  // the current text is the typed one.
  QTest::keyClicks(functions->lineEdit(), "My own function");
  QTest::keyClick(functions->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(functions->count(), 10);
  EXPECT_EQ(functions->findText("My own function"), -1);
  EXPECT_EQ(functions->currentText(), "My own function");
  // A function the window does not know queues nothing: the run has an empty queue.
  click(window, "Image1");
  ASSERT_EQ(engines_.size(), 1u);
  EXPECT_EQ(engines_[0]->Tests()->Count(), 0);
}

// Tabbing out of "0" shows kPercentRange once, then puts the focus back into the box with its text
// selected. The byte box's 300 never gets a check because the focus never stays there.
TEST_F(ShownManualWindows, LeavingABadBoxShowsItsMessageOnceAndComesBack) {
  frmTestMem window(services());
  show(window);
  window.txtPercent()->setText("0");
  window.txtByteTest()->setText("300");   // also bad, but the focus never really reaches it
  window.txtPercent()->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(window.txtPercent(), Qt::Key_Tab);
  // The message comes from a check deferred after the focus change, so it has to be waited for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !modalTexts().empty(); }, testing::ModalBoxUi::kActivationMs));
  QCoreApplication::processEvents();
  EXPECT_EQ(modalTexts(), std::vector<std::string>{kPercentRange});
  EXPECT_TRUE(window.txtPercent()->hasFocus());
  EXPECT_EQ(window.txtPercent()->selectedText(), "0");
  // A click on the start picture leaves the focus in the box: it checks every box, once each
  // message.
  click(window, "imgAlloc");
  EXPECT_EQ(modalTexts(), (std::vector<std::string>{kPercentRange, kPercentRange}));
  EXPECT_TRUE(engines_.empty());
}

// Each stop pairs a control's object name with the caption or label that names it. The expected
// order is the Tab order through each window.
TEST_F(ShownManualWindows, TabReachesEveryControlEachNamedByItsCaptionOrLabel) {
  using Stop = testsupport::TabStop;
  frmTestCPU cpu(services());
  // A function with operations and two values: every control of the window is on.
  cpu.cboFunctions()->setCurrentIndex(cpu.cboFunctions()->findText("Test 16 Bits Math Operations"));
  frmTestMem memory(services());
  frmTestDRV drive(services());
  struct Case {
    QWidget* window;
    std::vector<Stop> stops;
  } cases[] = {
      {&cpu,
       {{"cboFunctions", "Functions :"},
        {"lstRegisters", "Registers :"},
        {"lstOperations", "Operations :"},
        {"txtValue1", "Value 1 :"},
        {"txtValue2", "Value 2 :"},
        {"Image1", "Start"},
        {"imgExit", "Close"}}},
      {&memory,
       {{"txtPercent", "Memory percent"},
        {"txtByteTest", "Byte test"},
        {"txtMaxErrors", "Max Error to report"},
        {"imgAlloc", "Start"},
        {"imgCancel", "Close"}}},
      // The first function uses the file size only: the other two boxes are off, and Tab skips them.
      {&drive,
       {{"cboTestType", "Select function"},
        {"drvDrive", "Select drive"},
        {"txtFileLength", "Input file size(octets)"},
        {"imgTestDRV", "Start"},
        {"imgExit", "Close"}}},
  };
  // Windows are shown one at a time and hidden afterwards, so only the window being walked is
  // active.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window->objectName().toStdString());
    show(*c.window);
    EXPECT_EQ(testsupport::walkTabStops(c.window), c.stops);
    c.window->hide();
  }
  // front() is evaluated only when the expectation fails, which means the list is non-empty at
  // that point.
  EXPECT_TRUE(modalTexts().empty()) << modalTexts().front();
  EXPECT_TRUE(engines_.empty());
}

// Space and Return on a focused picture act as its click: Start runs, Close closes; the focus
// stays on the picture.
TEST_F(ShownManualWindows, SpaceAndReturnOnAFocusedPictureActAsItsClick) {
  // Return and Enter are both covered: Enter on the drive start, Return on the memory start.
  enum class Effect { kRuns, kCloses };
  struct Case {
    const char* window;
    const char* picture;
    Qt::Key key;
    Effect effect;
  } cases[] = {
      {"memory", "imgAlloc", Qt::Key_Space, Effect::kRuns},  {"memory", "imgAlloc", Qt::Key_Return, Effect::kRuns},
      {"drive", "imgTestDRV", Qt::Key_Enter, Effect::kRuns}, {"drive", "imgTestDRV", Qt::Key_Space, Effect::kRuns},
      {"memory", "imgCancel", Qt::Key_Return, Effect::kCloses}, {"drive", "imgExit", Qt::Key_Space, Effect::kCloses},
      {"cpu", "imgExit", Qt::Key_Return, Effect::kCloses},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " " + c.picture + " key " + std::to_string(c.key));
    // Cleared per case, so each kRuns case expects exactly one engine.
    engines_.clear();
    // All three windows are QDialogs, so one pointer type can hold whichever the case names.
    std::unique_ptr<QDialog> window;
    if (std::string(c.window) == "memory") window = std::make_unique<frmTestMem>(services());
    if (std::string(c.window) == "drive") window = std::make_unique<frmTestDRV>(services());
    if (std::string(c.window) == "cpu") window = std::make_unique<frmTestCPU>(services());
    show(*window);
    auto* picture = window->findChild<QToolButton*>(QString::fromUtf8(c.picture));
    // The picture is reached by tabbing, so it has keyboard focus before the key is sent.
    ASSERT_TRUE(testsupport::tabTo(window.get(), picture));
    QTest::keyClick(picture, c.key);
    // A start records one engine and leaves both the window and the picture's focus in place. A
    // close hides the window without starting anything.
    if (c.effect == Effect::kRuns) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return engines_.size() == 1; }, testing::ModalBoxUi::kActivationMs));
      EXPECT_TRUE(picture->hasFocus());
      EXPECT_TRUE(window->isVisible());
    } else {
      EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, testing::ModalBoxUi::kActivationMs));
      EXPECT_TRUE(engines_.empty());
    }
  }
  EXPECT_TRUE(modalTexts().empty()) << modalTexts().front();
}

// The start runs with valid default boxes while the focus stays in the byte box, as a mouse click
// on a picture does not take the focus.
TEST_F(ShownManualWindows, AClickOnStartLeavesTheFocusInTheBox) {
  frmTestMem window(services());
  show(window);
  window.txtByteTest()->setFocus(Qt::MouseFocusReason);
  click(window, "imgAlloc");
  ASSERT_EQ(engines_.size(), 1u);
  EXPECT_TRUE(window.txtByteTest()->hasFocus());
}

}  // namespace
}  // namespace hvx::desk
