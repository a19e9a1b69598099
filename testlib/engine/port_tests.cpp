// Serial-port, USB and network-adapter tests: their builders and the runners TestSerial,
// TestUSB and TestNETCARDS.
#include <array>

#include "testlib/engine/engine_support.h"
#include "testlib/engine/runner_guard.h"

namespace hvxtest {

namespace {

// The drive type GetDriveType reports for a removable drive; TestUSB counts only drives of this
// type.
constexpr int32_t kRemovableDrive = 2;

// The loopback settings the serial and USB tests carry: buffer length 16, time-out 10 s and
// fourteen baud rates, the first ten as 16-bit values.
void AddLoopbackParams(CTest& test) {
  engine::AddParam(test, "BUFFERLEN", Variant(int16_t{16}));
  engine::AddParam(test, "TIMEOUT", Variant(int16_t{10}));
  engine::AddParam(test, "FREQNO", Variant(int16_t{14}));
  // The last four rates are kept apart because 38400 and above do not fit a 16-bit value, whose
  // largest is 32767.
  constexpr std::array<int16_t, 10> kLowRates{110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 28800};
  constexpr std::array<int32_t, 4> kHighRates{38400, 56000, 57600, 115200};
  // One running index numbers both lists, so FREQ1 to FREQ10 hold the 16-bit rates and FREQ11 to
  // FREQ14 the 32-bit ones; TestSerial reads them back from FREQ1 up to FREQNO.
  int i = 1;
  for (int16_t rate : kLowRates) engine::AddParam(test, "FREQ" + std::to_string(i++), Variant(rate));
  for (int32_t rate : kHighRates) engine::AddParam(test, "FREQ" + std::to_string(i++), Variant(rate));
}

}  // namespace

void CTestMain::AddSerialTest(int32_t lngTestCode, int32_t lngComPort) {
  auto test = engine::NewTest(lngTestCode, "Serial Port", CT_Serial);
  // Only the external loopback code gets a name and the loopback settings; any other code queues
  // an unnamed test with just its port, and TestSerial runs nothing for it.
  if (lngTestCode == TEST_SERIAL_EXTERNALLOOP) {
    test->Name("Serial Port - External Loopback");
    AddLoopbackParams(*test);
  }
  // Port 3, for example, becomes "COM3".
  engine::AddParam(*test, "PORTNAME", Variant("COM" + std::to_string(lngComPort)));
  queue().Add(test);
}

void CTestMain::AddUSBTest(int32_t lngTestCode) {
  auto test = engine::NewTest(lngTestCode, "USB Port", CT_USB);
  if (lngTestCode == TEST_USB_REMOVABLE) {
    test->Name("USB Port - External Removable");
    AddLoopbackParams(*test);
  }
  // The port is left as an empty value; TestUSB never reads it, since it counts drives instead.
  engine::AddParam(*test, "PORTNAME", Variant());
  queue().Add(test);
}

void CTestMain::AddNETCARDSTest(int32_t lngTestCode, int32_t lngTestsNo, int32_t lngNetCardID,
                                const std::string& strReadIn, const std::string& strReadOut,
                                const std::string& strWriteIn, const std::string& strWriteOut) {
  auto test = engine::NewTest(lngTestCode, "NETCARD", CT_NETCARD);
  // Codes other than these three stay unnamed, but every code still gets all six parameters.
  switch (lngTestCode) {
    case TEST_NETCARD_PING: test->Name("Network Adapter Test - Ping"); break;
    case TEST_NETCARD_READ: test->Name("Network Adapter Test - Read"); break;
    case TEST_NETCARD_WRITE: test->Name("Network Adapter Test - Write"); break;
    default: break;
  }
  engine::AddParam(*test, "READIN", Variant(strReadIn));
  engine::AddParam(*test, "READOUT", Variant(strReadOut));
  engine::AddParam(*test, "WRITEIN", Variant(strWriteIn));
  engine::AddParam(*test, "WRITEOUT", Variant(strWriteOut));
  engine::AddParam(*test, "NETCARDTESTSNO", Variant(lngTestsNo));
  engine::AddParam(*test, "NETCARDID", Variant(lngNetCardID));
  queue().Add(test);
}

void CTestMain::TestSerial(CTest& t) {
  RunGuarded("TestSerial", [&] {
    // The serial tester is created and bound on the first serial test of a run, before the code is
    // checked, and is then kept until ReleaseTesters at the end of ExecuteTests.
    if (!mvaroSerial) mvaroSerial = Bind(testers().CreateSerial(), standardRelay_, "CSerial");
    std::shared_ptr<ISerial> serial = mvaroSerial;
    // Any other code returns with the result still Running, and SettleRunningTest then ends it as
    // an error.
    if (t.Code() != TEST_SERIAL_EXTERNALLOOP) return;

    const int32_t n = engine::Param(t, "FREQNO").toLong();
    if (n < 0) throw hvx::RuntimeError(hvx::kErrSubscript);  // an array cannot end below its start
    std::vector<int32_t> rates(static_cast<size_t>(n));
    // With the 14 rates from AddLoopbackParams, FREQ1 to FREQ14 fill rates[0] to rates[13]; a
    // FREQNO of 0 gives an empty list.
    for (int32_t i = 1; i <= n; ++i) rates[static_cast<size_t>(i - 1)] = engine::Param(t, "FREQ" + std::to_string(i)).toLong();
    serial->PortName(engine::Param(t, "PORTNAME").toString());
    int32_t bufferLen = engine::Param(t, "BUFFERLEN").toLong();
    int32_t timeOut = engine::Param(t, "TIMEOUT").toLong();
    // The verdict comes back through standardRelay_, whose completion handler sets the running
    // test's result.
    serial->ExternalLoopback(rates, n, bufferLen, timeOut);
    // Lets pending interface events run before the overall progress is sent.
    pump().processEvents();
    RaiseTestsOverallProgress(OverallProgress());
  });
}

// The USB test has no tester: it counts the removable drives from C: to Z: itself.
void CTestMain::TestUSB(CTest& t) {
  RunGuarded("TestUSB", [&] {
    // Codes other than the removable test return still Running and are settled as errors.
    if (t.Code() != TEST_USB_REMOVABLE) return;
    int32_t count = 0;
    const uint32_t present = drives().GetLogicalDrives();
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
      // Bit k stands for letter 'A'+k, so D: tests bit 3; A: and B: are never counted.
      if ((present & (1u << (letter - 'A'))) == 0) continue;
      if (drives().GetDriveType(letter) == kRemovableDrive) ++count;
    }
    // This status is raised directly, so the relay's percent rule does not filter it.
    RaiseTestStatusInformation("Sent/Receive Data", "", "", 0);
    // A single removable drive is enough to pass, and the completion text carries the count, for
    // example "2 drive(s)".
    if (count > 0) {
      t.result(TESTRES_OK);
      RaiseTestCompletion("Halvex detect " + std::to_string(count) + " drive(s) removable in your USB ports",
                          TESTRES_OK);
    } else {
      t.result(TESTRES_ERROR);
      RaiseTestCompletion("No removable drive detected", TESTRES_ERROR);
    }
    RaiseTestsOverallProgress(OverallProgress());
  });
}

void CTestMain::TestNETCARDS(CTest& t) {
  RunGuarded("TestNETCARDS", [&] {
    if (!mvaroNetCard) mvaroNetCard = Bind(testers().CreateNetworkAdapter(), standardRelay_, "CNetworkAdapter");
    std::shared_ptr<INetworkAdapter> netCard = mvaroNetCard;
    // The tester runs at most once: only on the pass where k equals the test's code. A code
    // outside the ping-to-write range runs nothing and is settled as an error.
    for (int32_t k = TEST_NETCARD_PING; k <= TEST_NETCARD_WRITE; ++k) {
      if (t.Code() != k) continue;
      int32_t testsNo = engine::Param(t, "NETCARDTESTSNO").toLong();
      int32_t cardId = engine::Param(t, "NETCARDID").toLong();
      std::string readIn = engine::Param(t, "READIN").toString();
      std::string readOut = engine::Param(t, "READOUT").toString();
      std::string writeIn = engine::Param(t, "WRITEIN").toString();
      std::string writeOut = engine::Param(t, "WRITEOUT").toString();
      // The network tester's verdict arrives through standardRelay_ and becomes the test's result.
      netCard->Test(k, testsNo, cardId, readIn, readOut, writeIn, writeOut);
      RaiseTestsOverallProgress(OverallProgress());
      pump().processEvents();
    }
  });
}

}  // namespace hvxtest
