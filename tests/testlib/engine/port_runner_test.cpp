// The serial, USB and network-adapter runners.
#include "tests/testlib/engine/runner_table.h"

namespace hvxtest::fakes {
namespace {

// Rows of RunnerCase, as in the memory runner, for the serial tester.
class SerialRunner : public RunnerTable {};
TEST_P(SerialRunner, CallsTheTesterAsQueued) { RunAndCheck(); }

// Port 3 becomes the name COM3. With no FREQNO override, the full list of 14 rates goes to
// ExternalLoopback together with the count 14.
INSTANTIATE_TEST_SUITE_P(
    Engine, SerialRunner,
    ::testing::Values(
        RunnerCase{"ExternalLoopbackOfCom3", [](EngineTest& t) { t.engine->AddSerialTest(TEST_SERIAL_EXTERNALLOOP, 3); },
                   "CSerial",
                   {"pump", R"(CSerial.PortName("COM3"))",
                    "CSerial.ExternalLoopback([110,300,600,1200,2400,4800,9600,14400,19200,28800,38400,56000,57600,"
                    "115200], 14, 16, 10)",
                    "pump", "overall(100)"},
                   {}},
        RunnerCase{"FewerRates",
                   [](EngineTest& t) {
                     t.engine->AddSerialTest(TEST_SERIAL_EXTERNALLOOP, 1);
                     // FREQNO 3 passes only the first three rates and a count of 3.
                     SetParam(t, 1, "FREQNO", Variant(int16_t{3}));
                   },
                   "CSerial",
                   {"pump", R"(CSerial.PortName("COM1"))", "CSerial.ExternalLoopback([110,300,600], 3, 16, 10)", "pump",
                    "overall(100)"},
                   {}},
        RunnerCase{"MoreRatesThanKeys",
                   [](EngineTest& t) {
                     t.engine->AddSerialTest(TEST_SERIAL_EXTERNALLOOP, 1);
                     // 15 asks for more rates than the 14 in the list. The runner raises error 5,
                     // and no tester call follows the pump.
                     SetParam(t, 1, "FREQNO", Variant(int16_t{15}));
                   },
                   "CSerial", {"pump"}, {"Halvex: [frmTest.TestSerial] Error: 5 - Invalid procedure call or argument"}},
        RunnerCase{"NegativeRateCount",
                   [](EngineTest& t) {
                     t.engine->AddSerialTest(TEST_SERIAL_EXTERNALLOOP, 1);
                     // A negative count raises error 9 instead and likewise makes no tester call.
                     SetParam(t, 1, "FREQNO", Variant(int16_t{-1}));
                   },
                   "CSerial", {"pump"}, {"Halvex: [frmTest.TestSerial] Error: 9 - Subscript out of range"}},
        RunnerCase{"OtherCodeMakesNoCall", [](EngineTest& t) { t.engine->AddSerialTest(2, 1); }, "CSerial", {"pump"},
                   {}}),
    CaseName);

class NetworkRunner : public RunnerTable {};
TEST_P(NetworkRunner, CallsTheTesterAsQueued) { RunAndCheck(); }

// Each network code becomes the first argument of Test: READ gives 2, PING gives 1, and WRITE
// gives 3 in the pause test below. Code 4 leads to no call. Here the overall line comes before the
// closing pump, the reverse of the serial runner.
INSTANTIATE_TEST_SUITE_P(
    Engine, NetworkRunner,
    ::testing::Values(
        RunnerCase{"Read",
                   [](EngineTest& t) { t.engine->AddNETCARDSTest(TEST_NETCARD_READ, 5, 0, "ri", "ro", "wi", "wo"); },
                   "CNetworkAdapter",
                   {"pump", R"(CNetworkAdapter.Test(2, 5, 0, "ri", "ro", "wi", "wo"))", "overall(100)", "pump"}, {}},
        RunnerCase{"Ping",
                   [](EngineTest& t) { t.engine->AddNETCARDSTest(TEST_NETCARD_PING, 4, 1, "", "", "", ""); },
                   "CNetworkAdapter", {"pump", R"(CNetworkAdapter.Test(1, 4, 1, "", "", "", ""))", "overall(100)", "pump"},
                   {}},
        RunnerCase{"OtherCodeMakesNoCall",
                   [](EngineTest& t) { t.engine->AddNETCARDSTest(4, 4, 1, "", "", "", ""); }, "CNetworkAdapter",
                   {"pump"}, {}}),
    CaseName);

// Drive letters mapped to the type the fake reports for them, plus the events and result expected.
struct UsbCase {
  const char* label;
  std::map<char, int32_t> drives;
  std::vector<std::string> events;
  EnumTestResult result;
};

class UsbRunner : public EngineTest, public ::testing::WithParamInterface<UsbCase> {};

// Only letters from C to Z with type 2 are counted. A is skipped even when its type is 2, and Z is
// included. No match gives completion code 2 and an error result, while a match names the count
// and ends OK.
TEST_P(UsbRunner, CountsRemovableDrivesFromCToZ) {
  logicalDrives.types = GetParam().drives;
  engine->AddUSBTest(TEST_USB_REMOVABLE);
  engine->ExecuteTests();
  EXPECT_EQ(Events(), GetParam().events);
  EXPECT_EQ(Queued(1)->result(), GetParam().result);
  EXPECT_EQ(journal.starting("pump").size(), 1u);  // the USB test itself pumps nothing
}

INSTANTIATE_TEST_SUITE_P(
    Engine, UsbRunner,
    ::testing::Values(
        UsbCase{"TwoRemovable",
                {{'C', 3}, {'D', 5}, {'E', 2}, {'F', 2}},
                {R"(status("Sent/Receive Data", "", "", 0))",
                 R"(completion("Halvex detect 2 drive(s) removable in your USB ports", 3))", "overall(100)"},
                TESTRES_OK},
        UsbCase{"FloppyIsNotCounted",
                {{'A', 2}, {'C', 3}},
                {R"(status("Sent/Receive Data", "", "", 0))", R"(completion("No removable drive detected", 2))",
                 "overall(100)"},
                TESTRES_ERROR},
        UsbCase{"ZIsCounted",
                {{'Z', 2}},
                {R"(status("Sent/Receive Data", "", "", 0))",
                 R"(completion("Halvex detect 1 drive(s) removable in your USB ports", 3))", "overall(100)"},
                TESTRES_OK},
        UsbCase{"NoDrivesAtAll",
                {},
                {R"(status("Sent/Receive Data", "", "", 0))", R"(completion("No removable drive detected", 2))",
                 "overall(100)"},
                TESTRES_ERROR}),
    [](const auto& info) { return std::string(info.param.label); });

// The computer's own drives, read-only: every present letter has a known type.
TEST(EngineSystemDrives, EveryPresentLetterHasAKnownTypeAndAbsentOnesNone) {
  // Runs against the machine's real drives. Bit n of the GetLogicalDrives mask stands for letter
  // 'A' + n, so bit 2 is C.
  auto drives = MakeSystemLogicalDrives();
  const uint32_t mask = drives->GetLogicalDrives();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const int32_t type = drives->GetDriveType(letter);
    if (mask & (1u << (letter - 'A'))) {
      EXPECT_TRUE(type == 2 || type == 3 || type == 5) << letter << ": " << type;
    } else {
      EXPECT_EQ(type, 0) << letter;
    }
  }
}

// Code 2 instead of TEST_USB_REMOVABLE sends neither the status nor an overall line, only an
// empty-named completion with code 2, even though E has type 2.
TEST_F(EngineTest, UsbTestWithAnotherCodeScansNothingAndEndsAsError) {
  logicalDrives.types = {{'E', 2}};
  engine->AddUSBTest(2);
  engine->ExecuteTests();
  EXPECT_EQ(Events(), std::vector<std::string>{R"(completion("", 2))"});
}

// The testers are made even for codes that lead to no call. Each vector holds one tester although
// neither one runs a test, and both queued tests end as error.
TEST_F(EngineTest, SerialAndNetworkTestersAreMadeEvenWhenTheCodeLeadsToNothing) {
  engine->AddSerialTest(2, 1);
  engine->AddNETCARDSTest(4, 1, 1, "", "", "", "");
  engine->ExecuteTests();
  EXPECT_EQ(serials.size(), 1u);
  EXPECT_EQ(netCards.size(), 1u);
  EXPECT_EQ(Queued(1)->result(), TESTRES_ERROR);
  EXPECT_EQ(Queued(2)->result(), TESTRES_ERROR);
}

// The script posts a task and drains the pump from inside the Test call, so PauseTests and
// AbortTests arrive while the tester is busy. The engine forwards them as PauseTest and AbortTest,
// and the script then completes as aborted because the tester saw the abort.
TEST_F(EngineTest, PauseAndAbortReachTheNetworkTesterWhileItCopies) {
  engine->AddNETCARDSTest(TEST_NETCARD_WRITE, 1, 0, "", "", "a", "b");
  netScript = [this](const std::string& call, FakeTester<INetworkAdapter>& t) {
    if (call.rfind("CNetworkAdapter.Test(", 0) != 0) return;
    pump.post([this] {
      engine->PauseTests();
      engine->AbortTests();
    });
    pump.processEvents();
    t.Complete("Test Write", t.Aborted() ? TESTRES_ABORTED : TESTRES_OK);
  };
  engine->ExecuteTests();
  EXPECT_EQ(TesterCalls("CNetworkAdapter"),
            (std::vector<std::string>{R"(CNetworkAdapter.Test(3, 1, 0, "", "", "a", "b"))",
                                      "CNetworkAdapter.PauseTest()", "CNetworkAdapter.AbortTest()"}));
  EXPECT_EQ(Queued(1)->result(), TESTRES_ABORTED);
}

}  // namespace
}  // namespace hvxtest::fakes
