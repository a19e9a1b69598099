#pragma once
// The network-adapter tester: code 1 pings the chosen adapter's own first address through the
// network-adapter library, codes 2 and 3 copy one file (read: network to local, write: local
// to network, as the settings choose the paths) and report the bytes moved.
#include <cstdint>
#include <string>

#include "runtime/export.h"
#include "testlib/model/enums.h"
#include "testlib/testers/api/network_adapter.h"
#include "testlib/testers/api/tester_factory.h"
#include "testlib/testers/basTests/bas_tests.h"
#include "testlib/testers/contract/tester_contract.h"

namespace hvxtest {

class HVX_EXPORT CNetworkAdapter : public INetworkAdapter,
                                   public TesterContract,
                                   public basTests::INetAdapterCopyTarget {
 public:
  CNetworkAdapter();
  ~CNetworkAdapter() override;

  // The running copy's cancel flag: cleared at the start of every Test, set by the copy's
  // progress routine once the test is aborted; the copy reads it after every chunk.
  bool mvarblnCancel() const { return cancel_; }
  void mvarblnCancel(bool value) override { cancel_ = value; }

  // Pumps messages, holds while paused (the wait keeps the window alive) and answers whether
  // the test is aborted. Writes pause, resume and abort into the test log only when there is one.
  bool CheckPauseAbort() override;

  // Raise the tester's events with exactly these values.
  void RaiseTestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log,
                                  int32_t Percent) override;
  void RaiseTestCompletion(std::string& Name, EnumTestResult result);

  // Runs one test kind: 1 "Test Ping" (lngTestsNo echoes to adapter lngNetCardID's first
  // address), 2 "Test Read" (strReadIn to strReadOut), 3 "Test Write" (strWriteIn to
  // strWriteOut). The verdict travels in TestCompletion; the result is True when it is
  // TESTRES_OK. Nothing is thrown. A ping failure names its adapter ("Test Ping on eth0
  // error : ..."; "on adapter <place from 1>" when the name cannot be had). A copy never
  // replaces the destination: it is made beside it, compared with the source and removed.
  bool Test(int32_t lngTestCode, int32_t lngTestsNo, int32_t lngNetCardID, std::string& strReadIn,
            std::string& strReadOut, std::string& strWriteIn, std::string& strWriteOut) override;

  // The adapter's bare name (cut at its end and trimmed); on failure Name is
  // "Cannot retrieve names for net cards" and the result False. Binding errors propagate.
  bool GetName(const int32_t& lID, std::string& Name);
  // The adapter count; on failure strErrorMsg is "Cannot retrieve net cards count" and the
  // result False (lCount then 0). On success strErrorMsg is emptied. Binding errors propagate.
  bool GetCount(int32_t& lCount, std::string& strErrorMsg);

 private:
  // Each kind returns the result its completion carried.
  EnumTestResult RunPing(int32_t lngTestsNo, int32_t lngNetCardID, std::string& name);
  EnumTestResult RunCopy(const std::string& kindName, const std::string& source, const std::string& destination);
  // The closing step: completion with the name and TESTRES_ABORTED when aborted, else OK.
  EnumTestResult Close(const std::string& name);
  // A failure of a test kind: its events in the order the kind gives them.
  EnumTestResult Fail(const std::string& name, const std::string& statusLog, const std::string& comment);

  bool cancel_ = false;
};

// Puts the network-adapter tester's maker into a factory (done for the process-wide factory
// when the library loads; tests call it again after a reset).
HVX_EXPORT void InstallNetworkAdapterTester(TesterFactory& factory);

}  // namespace hvxtest
