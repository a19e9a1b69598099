#pragma once
// A CMemory bound to scripted stand-ins: a fake HalvexMem whose blocks fail where the test
// says, a fake HalvexDisc with the memory sizes the test chooses, a scripted message pump, a
// recording user interface, and a sink that writes every event of the tester as one line.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <dlfcn.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fakes/recording_ui.h"
#include "platform/fakes/scripted_message_pump.h"
#include "platform/sysroot.h"
#include "runtime/native_binding.h"
#include "testlib/testers/memory/cmemory.h"
#include "tests/testlib/memory/fakes/fake_backends.h"

namespace hvxtest::memfakes {

inline constexpr int32_t kWrongParameter = 0x20000002;

// Events as lines: status("name", "parameters", "log", percent), completion("name", result),
// comment("text").
class EventLines : public ITesterEvents {
 public:
  void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log, int32_t Percent) override {
    Add("status(\"" + Name + "\", \"" + Parameters + "\", \"" + Log + "\", " + std::to_string(Percent) + ")");
  }
  void TestCompletion(std::string& Name, int32_t result) override {
    Add("completion(\"" + Name + "\", " + std::to_string(result) + ")");
  }
  void LogComment(std::string& Name) override { Add("comment(\"" + Name + "\")"); }

  std::vector<std::string> lines;
  std::function<void(const std::string&)> onLine;

  std::vector<std::string> Starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  // The lines other than the per-block progress of value runs ("Testing value: " parameters).
  std::vector<std::string> WithoutBlockProgress() const {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.find("\"Testing value: ") == std::string::npos) out.push_back(l);
    return out;
  }

 private:
  void Add(std::string line) {
    lines.push_back(line);
    if (onLine) onLine(line);
  }
};

// A HalvexMem with scripted blocks. Blocks named in badBlocks fail with the listed addresses
// (and errorCount bytes in all, at least the listed ones), for every value or only the values
// in badValues.
class ScriptedMem : public MemBackend {
 public:
  struct BadBlock {
    std::vector<uint64_t> addresses;
    int32_t errorCount = -1;  // -1: as many as addresses
  };

  int32_t grant = -1;                 // blocks an allocation obtains; -1: all it asks for
  int32_t willTake = -1;              // blocks the library says it would take; -1: all asked for
  int16_t freeStatus = 1;
  std::map<int32_t, BadBlock> badBlocks;
  std::set<uint8_t> badValues;        // empty: every value fails in a bad block
  std::set<int32_t> emptyEntries;     // blocks the heap refused: refused as a wrong parameter

  int32_t stepBlocks = 0;             // > 0: the allocation commits this many blocks per step
  std::function<void()> beforeStep;   // runs before every step (a slow system, say)
  std::vector<int32_t> allocCalls;    // block counts asked
  std::vector<int32_t> freeCalls;
  std::vector<std::pair<int32_t, uint8_t>> tested;  // (block, value) in call order
  std::vector<int32_t> maxErrorsAsked;

  int16_t Alloc(int32_t blockCount, int32_t blockSize, int32_t* allocatedCount) override {
    allocCalls.push_back(blockCount);
    lastError_ = 0;
    if (blockCount < 1 || blockSize < 1) {
      lastError_ = kWrongParameter;
      return 0;
    }
    *allocatedCount = grant < 0 ? blockCount : std::min(grant, blockCount);
    if (*allocatedCount < blockCount) lastError_ = 0x20000003;
    return 1;
  }
  int16_t AllocWithProgress(int32_t blockCount, int32_t blockSize, int32_t* allocatedCount, Progress progress,
                            void* context) override {
    if (stepBlocks <= 0) return MemBackend::AllocWithProgress(blockCount, blockSize, allocatedCount, progress, context);
    allocCalls.push_back(blockCount);
    *allocatedCount = 0;
    while (*allocatedCount < blockCount) {
      if (beforeStep) beforeStep();
      *allocatedCount = std::min(blockCount, *allocatedCount + stepBlocks);
      if (progress(*allocatedCount, context) == 0) break;
    }
    return 1;
  }
  int32_t BlocksToTake(int32_t blockCount, int32_t) override {
    return willTake < 0 ? blockCount : std::min(willTake, blockCount);
  }
  int16_t Free(int32_t blockCount) override {
    freeCalls.push_back(blockCount);
    return freeStatus;
  }
  int16_t Test(int32_t blockIndex, int32_t blockSize, int32_t pattern, int32_t* errorCount, uint8_t* addresses,
               int32_t maxErrors) override {
    EXPECT_EQ(blockSize, 64000);
    const auto value = static_cast<uint8_t>(pattern & 0xFF);
    tested.emplace_back(blockIndex, value);
    maxErrorsAsked.push_back(maxErrors);
    if (blockIndex < 0 || maxErrors < 0 || emptyEntries.count(blockIndex) != 0) {
      lastError_ = kWrongParameter;
      return 0;
    }
    *errorCount = 0;
    auto bad = badBlocks.find(blockIndex);
    if (bad == badBlocks.end() || (!badValues.empty() && badValues.count(value) == 0)) return 1;
    const auto& list = bad->second.addresses;
    *errorCount = bad->second.errorCount < 0 ? static_cast<int32_t>(list.size()) : bad->second.errorCount;
    for (int32_t j = 0; j < std::min<int32_t>(maxErrors, static_cast<int32_t>(list.size())); ++j)
      for (int b = 0; b < 8; ++b) addresses[8 * j + b] = static_cast<uint8_t>(list[j] >> (8 * b));
    lastError_ = 0x20000004;
    return 0;
  }
  int32_t LastErrorCode() override { return lastError_; }
  std::string LastErrorDescription() override {
    switch (lastError_) {
      case kWrongParameter: return "Wrong parameter";
      case 0x20000003: return "Failed to alloc memory";
      case 0x20000004: return "Error read from memory";
      default: return "";
    }
  }

  // The values in the order they were written over block 0.
  std::vector<int> ValuesOverBlock0() const {
    std::vector<int> out;
    for (const auto& [block, value] : tested)
      if (block == 0) out.push_back(value);
    return out;
  }

 private:
  int32_t lastError_ = 0;
};

// "<MEMORY>…</MEMORY>" with the sizes given in bytes.
inline std::string MemoryXml(const std::string& freePhysicalBytes, const std::string& more = "") {
  return "<MEMORY><TOTALPHYSICAL>25274568704</TOTALPHYSICAL><FREEPHYSICAL>" + freePhysicalBytes +
         "</FREEPHYSICAL><TOTALPAGEFILE>0</TOTALPAGEFILE><FREEPAGEFILE>0</FREEPAGEFILE>" + more + "</MEMORY>";
}

class MemoryTest : public ::testing::Test {
 protected:
  MemoryTest() : pumpScope_(pump), uiScope_(ui) {
    // A machine whose control groups set no memory limit, so the shares below are the
    // description's, wherever the tests run.
    UseMachine("no-limit");
    hvx::NativeLibrary::overridePath("HalvexMem", FAKE_HALVEX_MEM_PATH);
    hvx::NativeLibrary::overridePath("HalvexDisc", FAKE_HALVEX_DISC_PATH);
    SetBackend(&mem);
    Describe(MemoryXml("1024000000"));  // 1000000 KB free
    memory->setEventSink(events);
  }
  ~MemoryTest() override {
    hvx::platform::SysRoot::setSystem(nullptr);
    SetBackend(nullptr);
    hvx::NativeLibrary::clearOverrides();
  }

  // The fakes' own setters, reached whatever library a test has put in their place.
  template <typename Fn>
  static Fn* FakeFunction(const char* path, const char* name) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    void* address = handle != nullptr ? dlsym(handle, name) : nullptr;
    if (address == nullptr) throw std::runtime_error(std::string("fake library not usable: ") + path);
    return reinterpret_cast<Fn*>(address);
  }
  static void SetBackend(MemBackend* backend) {
    FakeFunction<SetMemBackendFn>(FAKE_HALVEX_MEM_PATH, kSetMemBackend)(backend);
  }
  static void Describe(const std::string& xml) {
    FakeFunction<SetDescriptionFn>(FAKE_HALVEX_DISC_PATH, kSetDescription)(xml.c_str(), 0, "");
  }
  static void FailDescription(int32_t code, const std::string& text) {
    FakeFunction<SetDescriptionFn>(FAKE_HALVEX_DISC_PATH, kSetDescription)(nullptr, code, text.c_str());
  }
  // The system tree the tester reads the control group's room from: a folder of
  // tests/fixtures/testlib_memory.
  void UseMachine(const std::string& name) {
    machine_ = std::make_unique<hvx::platform::SysRoot>(std::string(HVX_TEST_FIXTURES_DIR) + "/testlib_memory/" + name);
    hvx::platform::SysRoot::setSystem(machine_.get());
  }
  // Allocates `blocks` blocks through the tester.
  // The reservation's own pumps go to a pump of their own, so a test's pump numbers count
  // from its first value run.
  void Allocate(int32_t blocks) {
    mem.grant = blocks;
    hvx::platform::fakes::ScriptedMessagePump reservationPump;
    hvx::platform::setMessagePump(&reservationPump);
    const bool allocated = memory->AllocateMem4Test(100);
    hvx::platform::setMessagePump(&pump);
    ASSERT_TRUE(allocated);
    ASSERT_EQ(memory->BlocksAllocated4Test(), blocks);
    events->lines.clear();
  }

  std::unique_ptr<hvx::platform::SysRoot> machine_;
  hvx::platform::fakes::ScriptedMessagePump pump;
  hvx::platform::fakes::RecordingUi ui;
  ScriptedMem mem;
  std::shared_ptr<EventLines> events = std::make_shared<EventLines>();
  std::shared_ptr<CMemory> memory = std::make_shared<CMemory>();

 private:
  hvx::platform::fakes::ScopedMessagePump pumpScope_;
  hvx::platform::fakes::ScopedUi uiScope_;
};

}  // namespace hvxtest::memfakes
