#include "testlib/testers/network/network_adapter.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "platform/file_copy.h"
#include "platform/message_pump.h"
#include "runtime/error.h"
#include "runtime/numeric.h"
#include "testlib/hwconfig/nic_library.h"
#include "testlib/testers/network/path_checks.h"

namespace hvxtest {
namespace {

constexpr const char* kPingName = "Test Ping";
constexpr const char* kReadName = "Test Read";
constexpr const char* kWriteName = "Test Write";
constexpr const char* kMissingPath = "Could not locate the source file or path for destination file";
constexpr const char* kIcmpNeedsPermission =
    "sending ICMP echo requests needs permission: this user may open neither an ICMP datagram socket "
    "(net.ipv4.ping_group_range) nor a raw socket";

// The echo every ping test sends: raw-socket mode, 32 bytes of payload, one second to answer.
constexpr int32_t kPingMode = 1;
constexpr int32_t kPingTtl = 128;
constexpr int32_t kPingTimeoutMs = 1000;
constexpr int32_t kPingDataSize = 32;
// The pause between two echoes; the window stays alive while it passes.
constexpr int32_t kBetweenPingsMs = 1000;
// The piece a copy moves between two progress reports.
constexpr size_t kCopyChunkBytes = 64 * 1024;

// While a test runs, the copy progress routine reaches this tester; on every way out of the
// test the reference is dropped again.
class CurrentAdapterScope {
 public:
  explicit CurrentAdapterScope(basTests::INetAdapterCopyTarget* adapter) : adapter_(adapter) {
    basTests::setCurrentNetAdapter(adapter);
  }
  ~CurrentAdapterScope() {
    if (basTests::objCurrentNetAdapter() == adapter_) basTests::setCurrentNetAdapter(nullptr);
  }
  CurrentAdapterScope(const CurrentAdapterScope&) = delete;
  CurrentAdapterScope& operator=(const CurrentAdapterScope&) = delete;

 private:
  basTests::INetAdapterCopyTarget* adapter_;
};

// Why an echo failed, in words: no permission to send ICMP at all, or no answer in time.
std::string PingFailureCause(const std::string& host) {
  bool permitted = true;
  try {
    permitted = nic::IcmpPermitted() == NET_RESULT_OK;
  } catch (const std::exception&) {
    // A library without the question: the missing answer is the cause we can name.
  }
  if (!permitted) return kIcmpNeedsPermission;
  return "no echo reply from " + host + " within " + std::to_string(kPingTimeoutMs / 1000) + " second";
}

}  // namespace

CNetworkAdapter::CNetworkAdapter() : TesterContract("CNetworkAdapter") {}

CNetworkAdapter::~CNetworkAdapter() {
  if (basTests::objCurrentNetAdapter() == this) basTests::setCurrentNetAdapter(nullptr);
}

bool CNetworkAdapter::CheckPauseAbort() {
  // The log is only ever written when this test made one (CreateLog was True at its start).
  const std::shared_ptr<CTestLog> log = TestLog();
  if (AbortFlag()) {
    if (log) log->EndTest(TESTRES_ABORTED);
    return true;
  }
  hvx::platform::messagePump().processEvents();
  if (WaitWhilePaused() && log) log->EndTest(TESTRES_ABORTED);
  return AbortFlag();
}

void CNetworkAdapter::RaiseTestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log,
                                                 int32_t Percent) {
  TesterContract::RaiseTestStatusInformation(Name, Parameters, Log, Percent);
}

void CNetworkAdapter::RaiseTestCompletion(std::string& Name, EnumTestResult result) {
  TesterContract::RaiseTestCompletion(Name, result);
}

bool CNetworkAdapter::GetName(const int32_t& lID, std::string& Name) {
  const nic::NameAnswer answer = nic::QueryName(static_cast<uint32_t>(lID));
  if (answer.result == NET_RESULT_OK) {
    Name = answer.name;
    return true;
  }
  Name = "Cannot retrieve names for net cards";
  return false;
}

bool CNetworkAdapter::GetCount(int32_t& lCount, std::string& strErrorMsg) {
  if (nic::GetCount(&lCount) == NET_RESULT_OK) {
    strErrorMsg.clear();
    return true;
  }
  strErrorMsg = "Cannot retrieve net cards count";
  return false;
}

bool CNetworkAdapter::Test(int32_t lngTestCode, int32_t lngTestsNo, int32_t lngNetCardID, std::string& strReadIn,
                           std::string& strReadOut, std::string& strWriteIn, std::string& strWriteOut) {
  if (AbortFlag()) {
    TesterContract::RaiseTestCompletion("", TESTRES_ABORTED);
    return false;
  }
  std::string name;  // the test kind's name, once chosen; the error path reports under it
  try {
    cancel_ = false;
    CurrentAdapterScope current(this);
    OpenTestLog();
    EnumTestResult result = TESTRES_OK;
    switch (lngTestCode) {
      case TEST_NETCARD_PING:
        result = RunPing(lngTestsNo, lngNetCardID, name);
        break;
      case TEST_NETCARD_READ:
        name = kReadName;
        result = RunCopy(name, strReadIn, strReadOut);
        break;
      case TEST_NETCARD_WRITE:
        name = kWriteName;
        result = RunCopy(name, strWriteIn, strWriteOut);
        break;
      default:
        result = Close("");
        break;
    }
    return result == TESTRES_OK;
  } catch (...) {
    // The current-adapter reference was dropped when the test's scope unwound.
    const hvx::ErrorInfo error = hvx::currentErrorInfo();
    return TakeErrorPath(name, "Test", error);
  }
}

EnumTestResult CNetworkAdapter::Close(const std::string& name) {
  const EnumTestResult result = AbortFlag() ? TESTRES_ABORTED : TESTRES_OK;
  TesterContract::RaiseTestCompletion(name, result);
  return result;
}

EnumTestResult CNetworkAdapter::Fail(const std::string& name, const std::string& statusLog,
                                     const std::string& comment) {
  TesterContract::RaiseTestStatusInformation(name, "", statusLog, -1);
  RaiseLogComment(comment);
  TesterContract::RaiseTestCompletion(name, TESTRES_ERROR);
  return TESTRES_ERROR;
}

EnumTestResult CNetworkAdapter::RunPing(int32_t lngTestsNo, int32_t lngNetCardID, std::string& name) {
  const std::string kind = kPingName;
  name = kind;
  TesterContract::RaiseTestStatusInformation(kind, "", "", 0);

  // A name that cannot be had is no failure: a passed test's completion then carries the
  // kind's name alone.
  std::string label;
  std::string adapterName;
  if (GetName(lngNetCardID, adapterName)) label = " on " + adapterName;
  // Every failure says which adapter failed, as a batch pings several: by its name, else by
  // its place in the adapter list. From here on a run-time error is reported under it too.
  name = kind + (label.empty() ? " on adapter " + std::to_string(int64_t{lngNetCardID} + 1) : label);

  IP_ADDR_STRING address{};
  if (nic::GetIPList(static_cast<uint32_t>(lngNetCardID), &address) == NET_RESULT_FAIL) {
    const std::string text = name + " error : Cannot get the IP address";
    return Fail(name, text, text);
  }

  PingRequest request{};
  request.Mode = kPingMode;
  request.TTL = kPingTtl;
  request.Timeout = kPingTimeoutMs;
  request.DataSize = kPingDataSize;
  // Only the adapter's first address is pinged; the copy always ends inside the field.
  std::memcpy(request.Host, address.IpAddress, sizeof request.Host);
  request.Host[sizeof request.Host - 1] = '\0';

  auto& pump = hvx::platform::messagePump();
  for (int32_t i = 1; i <= lngTestsNo; ++i) {
    const int32_t percent = hvx::toInt32(static_cast<double>(i) * 100.0 / static_cast<double>(lngTestsNo));
    TesterContract::RaiseTestStatusInformation(kind, "Ping no: " + std::to_string(i), "", percent);
    PingReply reply{};
    if (nic::Ping(&request, &reply) != NET_RESULT_OK) {
      const std::string text = name + " error : Ping error: " + PingFailureCause(request.Host);
      return Fail(name, text, text);
    }
    if (CheckPauseAbort()) break;
    pump.processEvents();
    pump.wait(kBetweenPingsMs);
  }
  return Close(kind + label);
}

EnumTestResult CNetworkAdapter::RunCopy(const std::string& kindName, const std::string& source,
                                        const std::string& destination) {
  TesterContract::RaiseTestStatusInformation(kindName, "", "", 0);

  // Every condition is looked at, as the user's paths are checked as a whole.
  const bool destinationPlaceOk = network::DestinationPlaceExists(destination);
  const bool sourceOk = network::IsPlainExistingFile(source);
  if (!(destinationPlaceOk && sourceOk && !destination.empty() && !source.empty())) {
    const std::string comment = kindName + " - " + kMissingPath;
    if (kindName == kReadName) {
      RaiseLogComment(comment);
      TesterContract::RaiseTestCompletion(kindName, TESTRES_ERROR);
      TesterContract::RaiseTestStatusInformation(kindName, "", kMissingPath, -1);
      return TESTRES_ERROR;
    }
    return Fail(kindName, kMissingPath, comment);
  }

  // The copy is the test's own file beside the destination, compared and removed again:
  // whatever the destination names is never replaced. While the copy is compared, pause
  // and abort still take effect.
  const auto whileComparing = [this] {
    if (CheckPauseAbort()) cancel_ = true;
    return hvx::platform::CopyDecision::kContinue;
  };
  const hvx::platform::CopyOutcome outcome = hvx::platform::testFileCopy(
      source, destination, basTests::CopyProgress, &cancel_, kCopyChunkBytes, whileComparing);
  if (!outcome.ok && !cancel_) {
    // The system's reason, where it gave one, follows the test's own words.
    const std::string text =
        kindName + " error copying files" + (outcome.error.empty() ? std::string() : ": " + outcome.error);
    return Fail(kindName, text, text);
  }
  // A copy stopped through the cancel flag did not pass, even when no abort asked for it.
  if (!outcome.ok) {
    TesterContract::RaiseTestCompletion(kindName, TESTRES_ABORTED);
    return TESTRES_ABORTED;
  }
  return Close(kindName);
}

namespace {

// Installs the maker into the process-wide factory when the library is loaded.
[[maybe_unused]] const bool installed = [] {
  InstallNetworkAdapterTester(TesterFactory::instance());
  return true;
}();

}  // namespace

void InstallNetworkAdapterTester(TesterFactory& factory) {
  factory.setNetworkAdapterMaker([] { return std::make_shared<CNetworkAdapter>(); });
}

}  // namespace hvxtest
