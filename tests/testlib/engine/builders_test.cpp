// The Add…Test builders: one record per call with its name, component and parameters in order.
#include <gtest/gtest.h>

#include "tests/testlib/engine/engine_fixture.h"

namespace hvxtest::fakes {
namespace {

using Lines = std::vector<std::string>;

// Gives the kind label used in the expected "KEY=Kind:value" strings.
std::string KindName(Variant::Kind kind) {
  switch (kind) {
    case Variant::Kind::Empty: return "Empty";
    case Variant::Kind::Boolean: return "Boolean";
    case Variant::Kind::Byte: return "Byte";
    case Variant::Kind::Integer: return "Integer";
    case Variant::Kind::Long: return "Long";
    case Variant::Kind::Double: return "Double";
    case Variant::Kind::String: return "String";
  }
  // Reached only for a kind outside the seven enumerators, since each case above returns.
  return "?";
}

// "KEY=Kind:value" for each parameter, in order.
Lines ParamsOf(const CTest& test) {
  // Walks the parameters in the collection's own order, so the comparison checks order as well as
  // content. An Empty value prints nothing after the colon, as in "PORTNAME=Empty:".
  Lines out;
  for (const auto& p : test.Parameters()->NewEnum())
    out.push_back(p->Name() + "=" + KindName(p->Value().kind()) + ":" + p->Value().toString());
  return out;
}

// The parameters the serial loopback and USB removable cases share: buffer length, timeout and the
// count of rates, then FREQ1 to FREQ14 with the fourteen rates.
Lines LoopbackParams() {
  Lines out{"BUFFERLEN=Integer:16", "TIMEOUT=Integer:10", "FREQNO=Integer:14"};
  const int rates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 56000, 57600, 115200};
  // i < 10 picks the kind: rates up to 28800 are expected as Integer, and the four from 38400 up,
  // all past 32767, as Long.
  for (int i = 0; i < 14; ++i)
    out.push_back("FREQ" + std::to_string(i + 1) + (i < 10 ? "=Integer:" : "=Long:") + std::to_string(rates[i]));
  return out;
}

// Appends b to a copy of a; used to put the port name after the shared loopback list.
Lines Plus(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One builder call and the record it must queue: code, name, component name and type, and the
// parameter lines as ParamsOf prints them. label names the instance.
struct BuilderCase {
  const char* label;
  std::function<void(CTestMain&)> build;
  int32_t code;
  std::string name;
  std::string componentName;
  int32_t componentType;
  Lines params;
};

// Each case runs on a fresh EngineTest fixture, so the queue starts empty.
class Builders : public EngineTest, public ::testing::WithParamInterface<BuilderCase> {};

// Beyond the table's fields, every freshly queued record must read not started, on pass 1 of 1.
TEST_P(Builders, QueueOneRecordWithItsParametersInOrder) {
  const auto& c = GetParam();
  c.build(*engine);
  // Exactly one record per builder call; Queued(1) is then that record, numbered from 1 like
  // ItemByIdx.
  ASSERT_EQ(engine->Tests()->Count(), 1);
  const auto test = Queued(1);
  EXPECT_EQ(test->Code(), c.code);
  EXPECT_EQ(test->Name(), c.name);
  EXPECT_EQ(test->ComponentName(), c.componentName);
  EXPECT_EQ(test->ComponentType(), c.componentType);
  EXPECT_EQ(test->result(), TESTRES_NOTSTARTED);
  EXPECT_EQ(test->Passes(), 1);
  EXPECT_EQ(test->CurrentPass(), 1);
  EXPECT_EQ(ParamsOf(*test), c.params);
  EXPECT_TRUE(journal.lines().empty());  // builders raise nothing and start nothing
}

// Drive numbers become letters from A, so 0, 2 and 4 name A:, C: and E:. An unnamed code still
// queues, with an empty or partial name; a monitor code without a colour gets colour 0. A manual
// drive code in a drive record maps drive to DRVNO, RANDOMTESTS to NRCOMP, FILEINITSIZE to FILELEN
// and TRACKPERCENT to TRACKNO. The max step is dropped, and the type is CT_HDD even for CD and
// floppy records.
INSTANTIATE_TEST_SUITE_P(
    Engine, Builders,
    ::testing::Values(
        BuilderCase{"CpuStandard", [](CTestMain& e) { e.AddCPUTest(7, 0x40, 100000, 2, {1, 0}); }, 0x40,
                    "Processor Test - 32 bits logical operations", "CPU", CT_CPU, {"CPUREPEATTESTSNO=Long:100000"}},
        BuilderCase{"CpuTwoFlagsHaveNoName", [](CTestMain& e) { e.AddCPUTest(0, 3, 5, 1, {1}); }, 3, "", "CPU", CT_CPU,
                    {"CPUREPEATTESTSNO=Long:5"}},
        BuilderCase{"CpuManualFlagInStandardBuilder", [](CTestMain& e) { e.AddCPUTest(0, 0x200000, 5, 1, {1}); },
                    0x200000, "", "CPU", CT_CPU, {"CPUREPEATTESTSNO=Long:5"}},
        BuilderCase{"CpuManual64",
                    [](CTestMain& e) {
                      // The string "12" stays a String rather than becoming a number, and the
                      // int32 7 is recorded as Long. The last argument, 4 here, is no parameter:
                      // it sets the record's core, as ProcessorBuildersSetCoresAndMask checks with
                      // 3.
                      e.AddCPUManualTest(0x200000, Variant(std::string("12")), Variant(int32_t{7}), 3, 2, 4);
                    },
                    0x200000, "Processor Test - 64 bits registers", "CPU", CT_CPU,
                    {"TESTVAL1=String:12", "TESTVAL2=Long:7", "TESTREG=Long:3", "TESTOP=Long:2"}},
        BuilderCase{"CpuManualSsse3",
                    [](CTestMain& e) { e.AddCPUManualTest(0x800000, Variant(1.5), Variant(), 0, 9, 1); }, 0x800000,
                    "Processor Test - SSSE3 operations", "CPU", CT_CPU,
                    {"TESTVAL1=Double:1.5", "TESTVAL2=Empty:", "TESTREG=Long:0", "TESTOP=Long:9"}},
        BuilderCase{"MemoryPattern", [](CTestMain& e) { e.AddMemoryTest(0, 4, 95); }, 4, "Memory Test - Walking Zeros",
                    "Memory", CT_MEM, {"MEMPERCENT=Long:95"}},
        BuilderCase{"MemoryManual", [](CTestMain& e) { e.AddMemoryManualTest(50, 0xAA, 8); }, 16384, "", "Memory",
                    CT_MEM, {"MEMPERCENT=Long:50", "BYTETEST=Byte:170", "MAXERR=Long:8"}},
        BuilderCase{"HardDisk", [](CTestMain& e) { e.AddHDDTest(0, 1, 2, 50, 10, 64, 100); }, 1,
                    "Hard Drive Test - Sequential Read on Drive C:", "Hard drive", CT_HDD,
                    {"DRIVENO=Long:2", "RANDOMTESTS=Long:50", "FILEMAXSTEP=Long:10", "FILEINITSIZE=Long:64",
                     "TRACKPERCENT=Long:100"}},
        BuilderCase{"Floppy", [](CTestMain& e) { e.AddFDDTest(0, 1, 0, 50, 10, 64, 100); }, 1,
                    "Floppy Drive Test - Sequential Read on Drive A:", "Floppy Drive", CT_FDD,
                    {"DRIVENO=Long:0", "RANDOMTESTS=Long:50", "FILEMAXSTEP=Long:10", "FILEINITSIZE=Long:64",
                     "TRACKPERCENT=Long:100"}},
        BuilderCase{"CdFunnel", [](CTestMain& e) { e.AddCDTest(0, 16, 4, 1, 2, 3, 4); }, 16,
                    "CDROM/DVD Test - Funnel Seek on Drive E:", "CD/DVD", CT_CD,
                    {"DRIVENO=Long:4", "RANDOMTESTS=Long:1", "FILEMAXSTEP=Long:2", "FILEINITSIZE=Long:3",
                     "TRACKPERCENT=Long:4"}},
        BuilderCase{"DriveCodeOutsideTheTable", [](CTestMain& e) { e.AddHDDTest(0, 7, 2, 1, 1, 1, 1); }, 7,
                    " on Drive C:", "Hard drive", CT_HDD,
                    {"DRIVENO=Long:2", "RANDOMTESTS=Long:1", "FILEMAXSTEP=Long:1", "FILEINITSIZE=Long:1",
                     "TRACKPERCENT=Long:1"}},
        BuilderCase{"DriveManual", [](CTestMain& e) { e.AddDriveManualTest(0x800, 3, 64000, 1, 1); }, 0x800, "",
                    "Drive", CT_HDD, {"DRVNO=Long:3", "FILELEN=Long:64000", "NRCOMP=Long:1", "TRACKNO=Long:1"}},
        // A manual drive test sent from another computer arrives in a drive record: it becomes
        // the manual test, whatever the drive's kind, its values taken from the record's fields.
        BuilderCase{"DriveManualInAHardDiskRecord", [](CTestMain& e) { e.AddHDDTest(0, 0x400, 2, 7, 0, 4096, 9); },
                    0x400, "", "Drive", CT_HDD,
                    {"DRVNO=Long:2", "FILELEN=Long:4096", "NRCOMP=Long:7", "TRACKNO=Long:9"}},
        BuilderCase{"DriveManualInACdRecord", [](CTestMain& e) { e.AddCDTest(0, 0x1000, 4, 1, 0, 64000, 3); }, 0x1000,
                    "", "Drive", CT_HDD, {"DRVNO=Long:4", "FILELEN=Long:64000", "NRCOMP=Long:1", "TRACKNO=Long:3"}},
        BuilderCase{"DriveManualInAFloppyRecord", [](CTestMain& e) { e.AddFDDTest(0, 0x800, 0, 5, 0, 512, 1); }, 0x800,
                    "", "Drive", CT_HDD, {"DRVNO=Long:0", "FILELEN=Long:512", "NRCOMP=Long:5", "TRACKNO=Long:1"}},
        BuilderCase{"VideoAvi", [](CTestMain& e) { e.AddVideoFileTest(1); }, 1, "Video Card Test - AVI File",
                    "Video card", CT_VideoCARD,
                    {"FILENAME=String:halvex.avi", "ALIAS=String:AVIVideo", "X=Double:352", "Y=Double:264",
                     "H=Integer:240", "W=Integer:320"}},
        BuilderCase{"VideoMpeg2", [](CTestMain& e) { e.AddVideoFileTest(3); }, 3, "Video Card Test - MPEG2 File",
                    "Video card", CT_VideoCARD,
                    {"FILENAME=String:halvex2.mpg", "ALIAS=String:mpeg", "X=Double:352", "Y=Double:264",
                     "H=Integer:240", "W=Integer:320"}},
        BuilderCase{"VideoUnknownCode", [](CTestMain& e) { e.AddVideoFileTest(9); }, 9, "Video Card Test - ",
                    "Video card", CT_VideoCARD,
                    {"FILENAME=String:", "ALIAS=String:mpeg", "X=Double:352", "Y=Double:264", "H=Integer:240",
                     "W=Integer:320"}},
        BuilderCase{"VideoMemory", [](CTestMain& e) { e.AddVideoMemoryTest(0, 4, 3, {255, 65280, 16711680}, 500); },
                    4, "Video Card Test - Memory Test", "Video card", CT_VideoCARD,
                    {"TESTSNO=Long:3", "COLOR0=Long:255", "COLOR1=Long:65280", "COLOR2=Long:16711680",
                     "SLEEP=Long:500"}},
        BuilderCase{"VideoMemoryNoColours", [](CTestMain& e) { e.AddVideoMemoryTest(0, 4, 0, {}, 500); }, 4,
                    "Video Card Test - Memory Test", "Video card", CT_VideoCARD, {"TESTSNO=Long:0", "SLEEP=Long:500"}},
        BuilderCase{"MonitorGreen", [](CTestMain& e) { e.AddMonitorTest(0, 2, 1000); }, 2, "Monitor Test - Green Color",
                    "Monitor", CT_MONITOR, {"COLORCODE=Long:65280", "SLEEP=Long:1000"}},
        BuilderCase{"MonitorBlue", [](CTestMain& e) { e.AddMonitorTest(0, 4, 10); }, 4, "Monitor Test - Blue Color",
                    "Monitor", CT_MONITOR, {"COLORCODE=Long:16711680", "SLEEP=Long:10"}},
        BuilderCase{"MonitorUnknownCodeIsBlack", [](CTestMain& e) { e.AddMonitorTest(0, 3, 1000); }, 3, "", "Monitor",
                    CT_MONITOR, {"COLORCODE=Long:0", "SLEEP=Long:1000"}},
        BuilderCase{"SoundWaveRight", [](CTestMain& e) { e.AddSoundTest(16, 5); }, 16,
                    "Sound Card Test - Wave File, Right Channel", "Sound card", CT_SOUNDCARD,
                    {"FILENAME=String:right.wav", "MIDIALIAS=String:wav", "TESTSNO=Long:5"}},
        BuilderCase{"SoundMidiLeft", [](CTestMain& e) { e.AddSoundTest(1, 5); }, 1,
                    "Sound Card Test - Midi File, Left Channel", "Sound card", CT_SOUNDCARD,
                    {"FILENAME=String:left.mid", "MIDIALIAS=String:midi", "TESTSNO=Long:5"}},
        BuilderCase{"SoundSpeaker", [](CTestMain& e) { e.AddSoundTest(64, 10); }, 64, "Sound Test - Speaker",
                    "Sound card", CT_SOUNDCARD, {"FILENAME=String:", "MIDIALIAS=String:", "TESTSNO=Long:10"}},
        BuilderCase{"SoundCombinedCode", [](CTestMain& e) { e.AddSoundTest(5, 1); }, 5, "", "Sound card",
                    CT_SOUNDCARD, {"FILENAME=String:", "MIDIALIAS=String:", "TESTSNO=Long:1"}},
        BuilderCase{"Keyboard", [](CTestMain& e) { e.AddKeyboardTest(); }, 1, "Keyboard Test - Keys", "Keyboard",
                    CT_KEYBOARD, {}},
        BuilderCase{"MouseClicks", [](CTestMain& e) { e.AddMouseTest(2); }, 2, "Mouse Test - Clicks", "Mouse",
                    CT_Mouse, {}},
        BuilderCase{"MouseOtherCode", [](CTestMain& e) { e.AddMouseTest(3); }, 3, "", "Mouse", CT_Mouse, {}},
        BuilderCase{"SerialLoopback", [](CTestMain& e) { e.AddSerialTest(1, 3); }, 1, "Serial Port - External Loopback",
                    "Serial Port", CT_Serial, Plus(LoopbackParams(), {"PORTNAME=String:COM3"})},
        BuilderCase{"SerialOtherCode", [](CTestMain& e) { e.AddSerialTest(2, 1); }, 2, "", "Serial Port", CT_Serial,
                    {"PORTNAME=String:COM1"}},
        BuilderCase{"UsbRemovable", [](CTestMain& e) { e.AddUSBTest(1); }, 1, "USB Port - External Removable",
                    "USB Port", CT_USB, Plus(LoopbackParams(), {"PORTNAME=Empty:"})},
        BuilderCase{"UsbOtherCode", [](CTestMain& e) { e.AddUSBTest(2); }, 2, "", "USB Port", CT_USB,
                    {"PORTNAME=Empty:"}},
        BuilderCase{"NetworkRead", [](CTestMain& e) { e.AddNETCARDSTest(2, 5, 0, "ri", "ro", "wi", "wo"); }, 2,
                    "Network Adapter Test - Read", "NETCARD", CT_NETCARD,
                    {"READIN=String:ri", "READOUT=String:ro", "WRITEIN=String:wi", "WRITEOUT=String:wo",
                     "NETCARDTESTSNO=Long:5", "NETCARDID=Long:0"}},
        BuilderCase{"NetworkOtherCode", [](CTestMain& e) { e.AddNETCARDSTest(4, 1, 2, "", "", "", ""); }, 4, "",
                    "NETCARD", CT_NETCARD,
                    {"READIN=String:", "READOUT=String:", "WRITEIN=String:", "WRITEOUT=String:",
                     "NETCARDTESTSNO=Long:1", "NETCARDID=Long:2"}}),
    [](const auto& info) { return std::string(info.param.label); });

// The standard builder's fourth argument, 2, becomes Core and its mask is stored as given. The
// manual builder takes Core from its last argument, 3, and leaves the mask empty.
TEST_F(EngineTest, ProcessorBuildersSetCoresAndMask) {
  engine->AddCPUTest(0, 0x40, 100000, 2, {1, 0});
  engine->AddCPUManualTest(0x400, Variant(int32_t{1}), Variant(int32_t{2}), 0, 0, 3);
  EXPECT_EQ(Queued(1)->Core(), 2);
  EXPECT_EQ(Queued(1)->CoreMask(), (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(Queued(2)->Core(), 3);
  EXPECT_TRUE(Queued(2)->CoreMask().empty());
}

// Equal ids do not merge: two processor tests with id 5 and two keyboard tests, which take no id,
// queue four records.
TEST_F(EngineTest, SameIdQueuesTwoTests) {
  engine->AddCPUTest(5, 1, 1, 1, {1});
  engine->AddCPUTest(5, 1, 1, 1, {1});
  engine->AddKeyboardTest();
  engine->AddKeyboardTest();
  EXPECT_EQ(engine->Tests()->Count(), 4);
}

// X and Y come from the screen size at queue time and the window's W 320 and H 240. (1025 − 320) /
// 2 = 352.5 and (601 − 240) / 2 = 180.5, so halves are kept rather than rounded.
TEST_F(EngineTest, VideoWindowIsCentredOnTheScreenAsQueued) {
  screen.resize(1025, 601);
  engine->AddVideoFileTest(1);
  EXPECT_EQ(Queued(1)->Parameters()->ItemByKey("X")->Value().toDouble(), 352.5);
  EXPECT_EQ(Queued(1)->Parameters()->ItemByKey("Y")->Value().toDouble(), 180.5);
}

// An Add… call that must throw, and the hvx::RuntimeError number it must carry.
struct BuilderError {
  const char* label;
  std::function<void(CTestMain&)> build;
  int number;
};

class BuilderErrors : public EngineTest, public ::testing::WithParamInterface<BuilderError> {};

// A failing builder must also leave the queue empty, with no partial record. Drive numbers whose
// 'A' + n overflows or is no character code fail, and so does asking for 3 video memory tests with
// 2 colours.
TEST_P(BuilderErrors, ReachTheCallerAndQueueNothing) {
  try {
    GetParam().build(*engine);
    FAIL() << "no error";
  } catch (const hvx::RuntimeError& e) {
    EXPECT_EQ(e.number(), GetParam().number);
  }
  EXPECT_EQ(engine->Tests()->Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, BuilderErrors,
    ::testing::Values(
        BuilderError{"DriveLetterOverflows", [](CTestMain& e) { e.AddHDDTest(0, 1, 2147483647, 1, 1, 1, 1); }, 6},
        BuilderError{"DriveLetterIsNoCharacter", [](CTestMain& e) { e.AddCDTest(0, 1, 300, 1, 1, 1, 1); }, 5},
        BuilderError{"NegativeDriveLetter", [](CTestMain& e) { e.AddFDDTest(0, 1, -66, 1, 1, 1, 1); }, 5},
        BuilderError{"TooFewColours", [](CTestMain& e) { e.AddVideoMemoryTest(0, 4, 3, {1, 2}, 5); }, 9}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hvxtest::fakes
