#include "testlib/testers/memory/cmemory.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "memtest/memory_budget.h"
#include "platform/message_pump.h"
#include "platform/sysroot.h"
#include "platform/ui.h"
#include "runtime/numeric.h"
#include "testlib/testers/basTests/hardware_description.h"
#include "testlib/testers/memory/native_memory.h"

namespace hvxtest {
namespace {

// What a missing element or an element without a value raises when it is read.
constexpr int kErrObjectNotSet = 91;
constexpr char kObjectNotSetText[] = "Object variable or With block variable not set";

// Bytes in a kilobyte: sizes are kept in kilobytes, blocks are counted in bytes.
constexpr double kBytesPerKB = 1024.0;

// Bytes as written in the description, as kilobytes rounded half to even. Text that is no
// number raises 13; a count a 64-bit kilobyte field cannot hold raises 6.
int64_t KilobytesOf(const std::string& bytesText) {
  const double kilobytes = hvx::roundHalfEven(hvx::CDbl(bytesText) / kBytesPerKB);
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (!(kilobytes > -kLimit && kilobytes < kLimit)) throw hvx::RuntimeError(hvx::kErrOverflow);
  return static_cast<int64_t>(kilobytes);
}

// "Total Errors:  12": the count with the leading blank of a non-negative number.
std::string TotalErrorsText(int64_t total) {
  return "Total Errors: " + std::string(total < 0 ? "" : " ") + std::to_string(total);
}

}  // namespace

std::string MemoryErrorAddressText(uint64_t address) {
  char hex[2 + 16 + 1];
  std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(address));
  return std::string("Error at:  ") + hex;
}

// ---------------------------------------------------------------- memory sizes

bool CMemory::ReadSizes() {
  struct Size {
    const char* element;
    int64_t* field;
    bool required;
  };
  // The user address space has no source on Linux, so the description may leave the two
  // virtual sizes out; they then read 0 rather than failing every memory test.
  const Size sizes[] = {
      {"TOTALPHYSICAL", &totalPhysicalKB_, true}, {"FREEPHYSICAL", &freePhysicalKB_, true},
      {"TOTALPAGEFILE", &totalPageFileKB_, true}, {"FREEPAGEFILE", &freePageFileKB_, true},
      {"TOTALVIRTUAL", &totalVirtualKB_, false},  {"FREEVIRTUAL", &freeVirtualKB_, false},
  };
  // The value of the first child of the first element of that name.
  std::vector<std::string> xpaths;
  for (const Size& size : sizes) xpaths.push_back(std::string("(//") + size.element + ")[1]/node()[1]");
  // Component 1: the memory.
  const basTests::DescriptionOutcome description = basTests::DescribeComponent(1, 0, xpaths);
  if (!description.described) {
    RecordError("HXHW_GetXMLDescription", {description.errorCode, description.errorText});
    RaiseLogComment(ErrorDescription());
    return false;
  }
  for (size_t i = 0; i < std::size(sizes); ++i) {
    const std::optional<std::string>& text = description.values[i];
    if (!text) {
      if (sizes[i].required) throw hvx::RuntimeError(kErrObjectNotSet, kObjectNotSetText);
      *sizes[i].field = 0;
      continue;
    }
    *sizes[i].field = KilobytesOf(*text);
  }
  return true;
}

bool CMemory::GetInfo() {
  try {
    ResetErrorInfo();
    return ReadSizes();
  } catch (...) {
    RecordError("CMemory.GetInfo", hvx::currentErrorInfo());
    return false;
  }
}

// ---------------------------------------------------------------- the test memory

// What the reservation reports while it commits the blocks: how much is reserved so far, in
// the status line and the bar, with the window kept alive and Pause and Abort heard between
// steps.
struct CMemory::ReservationProgress {
  CMemory& tester;
  int32_t wanted;
  static int32_t Report(int32_t committed, void* context) {
    auto& self = *static_cast<ReservationProgress*>(context);
    return self.OnStep(committed) ? 1 : 0;
  }
  bool OnStep(int32_t committed) {
    const auto megabytes = [](int64_t blocks) {
      return std::to_string(blocks * CMemory::kBlockSize / (1024 * 1024));
    };
    const int32_t percent = wanted > 0 ? static_cast<int32_t>(int64_t{committed} * 100 / wanted) : 100;
    tester.RaiseTestStatusInformation(kReservingName, megabytes(committed) + " MB of " + megabytes(wanted) + " MB reserved",
                                      "", percent);
    hvx::platform::messagePump().processEvents();
    if (tester.PauseFlag() && !tester.AbortFlag()) tester.WaitWhilePaused();
    return !tester.AbortFlag();
  }
};

int64_t CMemory::UsableMemoryKB() const {
  const auto room = hvx::mem::controlGroupRoom(hvx::platform::SysRoot::system());
  if (!room) return freePhysicalKB_;
  return std::min<int64_t>(freePhysicalKB_, static_cast<int64_t>(*room / 1024));
}

bool CMemory::AllocateMem4Test(int32_t lngPercent) {
  try {
    ResetErrorInfo();
    if (!GetInfo()) return false;
    // The blocks that fill lngPercent per cent of the memory the program may really use: what
    // the system says it can still give (MemAvailable), or less where the process's control
    // group has less room. HalvexMem keeps a further reserve and commits every block before it
    // returns, reporting each step so the window stays alive.
    const int32_t blocks = hvx::toInt32(static_cast<double>(UsableMemoryKB()) / kBlockSize *
                                        (static_cast<double>(lngPercent) / 100.0) * kBytesPerKB);
    // The target shown is what HalvexMem will really try to take of them, its reserve kept.
    ReservationProgress progress{*this, blocks > 0 ? memory_native::MemBlocksToTake(blocks, kBlockSize) : blocks};
    if (blocks > 0 && !progress.OnStep(0)) return false;
    const int16_t status = memory_native::MemAllocWithProgress(blocks, kBlockSize, &blocksAllocated_,
                                                               &ReservationProgress::Report, &progress);
    // Stopped while reserving: no error to report; what was reserved goes back with
    // FreeAllocatedMem4Test at the end of the run, as after any allocation.
    if (AbortFlag()) return false;
    if (status == 1) return true;
    RecordError("HVXMemAlloc", {memory_native::MemGetLastErrorCode(), memory_native::MemGetLastErrorDescription()});
    RaiseLogComment(ErrorDescription());
    return false;
  } catch (...) {
    RecordError("AllocateMem4Test", hvx::currentErrorInfo());
    return false;
  }
}

bool CMemory::FreeAllocatedMem4Test() {
  try {
    ResetErrorInfo();
    if (memory_native::MemFree(blocksAllocated_) != 0) return true;
    hvx::platform::ui().messageBox("", "fail free memory", hvx::platform::MessageIcon::kNone,
                                   hvx::platform::MessageButtons::kOk);
    RaiseLogComment("Memory error - fail free memory");
    const std::string reason = memory_native::MemGetLastErrorDescription();
    RecordError("FreeAllocatedMem4Test",
                {0, "The test memory could not be given back" + (reason.empty() ? std::string() : ": " + reason)});
    return false;
  } catch (...) {
    RecordError("FreeAllocatedMem4Test", hvx::currentErrorInfo());
    return false;
  }
}

// ---------------------------------------------------------------- one value over all blocks

bool CMemory::TestAllocatedMemWithValue(uint8_t bValue, const std::string& strTestName, int32_t lErrMAx) {
  int64_t totalErrors = 0;
  hvx::ErrorInfo runtimeError;
  try {
    ResetErrorInfo();
    if (CreateLog() && !TestLog()) OpenTestLog();
    // Held here: a handler of our events may replace the tester's log meanwhile.
    const std::shared_ptr<CTestLog> log = CreateLog() ? TestLog() : nullptr;
    const std::string valueText = "Testing value: " + std::to_string(bValue);
    if (log) {
      log->StartTest("TestAllocatedMemWithValue");
      log->Add2Messages(valueText);
    }
    RaiseTestStatusInformation(strTestName, valueText, "", 0);

    const int32_t asked = std::min(lErrMAx, kAddressesPerBlock);
    const int32_t blocks = blocksAllocated_;
    std::array<uint8_t, kAddressesPerBlock * memory_native::kAddressBytes> addresses{};
    memory_native::MemTestFn* memTest = nullptr;
    hvx::platform::IMessagePump& pump = hvx::platform::messagePump();
    int64_t reported = 0;
    bool errorsFound = false;

    for (int32_t i = 0; i < blocks; ++i) {
      if (memTest == nullptr) memTest = memory_native::MemTestFunction();
      // A refused block leaves the count alone: start every block from 0, so that one block's
      // errors are never counted again for the next.
      int32_t errorCount = 0;
      if (memTest(i, kBlockSize, bValue, &errorCount, addresses.data(), asked) == 0) {
        totalErrors += errorCount;
        const int32_t shown = std::max(0, std::min(errorCount, asked));
        reported += shown;
        for (int32_t j = 0; j < shown; ++j) {
          const auto address = static_cast<uint64_t>(
              memory_native::MemStrToLong(addresses.data() + j * memory_native::kAddressBytes));
          const std::string message = MemoryErrorAddressText(address);
          if (log) log->Add2Messages(message);
          RaiseLogComment("Memory error - " + message);
          if (reported < kStatusAddressCap) RaiseTestStatusInformation(strTestName, "", message, -1);
        }
        errorsFound = true;
      }
      RaiseTestStatusInformation(strTestName, valueText, "", hvx::toInt32(static_cast<double>(i) * 100.0 / blocks));
      // The window is pumped every kBlocksPerPump blocks (about a megabyte, well under a
      // millisecond apart): one pump costs as much as testing a sizeable part of a block, and
      // the run is to go at the memory's own speed.
      if (i % kBlocksPerPump == 0) pump.processEvents();
      if (i % 100 == 0) {
        // Pause and abort are acted on every hundredth block.
        if (AbortFlag()) {
          if (log) log->EndTest(TESTRES_ABORTED);
          return true;
        }
        pump.processEvents();
        if (PauseFlag() && !AbortFlag() && PollPauseAbort()) return true;
      }
    }
    if (log) log->EndTest(errorsFound ? TESTRES_ERROR : TESTRES_OK);
    if (!errorsFound) return true;
  } catch (...) {
    runtimeError = hvx::currentErrorInfo();
  }
  // Memory errors (no run-time error pending: number 0, with what was found in words) or a
  // run-time error.
  if (runtimeError.number == 0 && runtimeError.description.empty()) {
    runtimeError.description = "The memory did not hold the value " + std::to_string(bValue) + ": " +
                               std::to_string(totalErrors) + " byte(s) read back wrong";
  }
  RecordError("TestAllocatedMemWithValue", runtimeError);
  RaiseTestStatusInformation(strTestName, "", GetEntireErrorDescription(), -1);
  RaiseTestStatusInformation(strTestName, "", TotalErrorsText(totalErrors), -1);
  return false;
}

// ---------------------------------------------------------------- installation

void InstallMemoryTester(TesterFactory& factory) {
  factory.setMemoryMaker([] { return std::make_shared<CMemory>(); });
}

namespace {

// The process-wide factory gets the memory tester when the library loads.
struct MemoryTesterRegistrar {
  MemoryTesterRegistrar() { InstallMemoryTester(TesterFactory::instance()); }
} const registrar;

}  // namespace

}  // namespace hvxtest
