/*
 * Scripted fakes of the engine's collaborators, all writing to one shared Journal so a test reads
 * a single ordered timeline. Each fake tester derives from FakeTester. Its overrides pass their
 * arguments to Called, which formats them through Call and WriteArg as "<Tag>.<Method>(args)".
 * Called then appends that line and runs the test's script, which can raise events, record errors
 * or throw into the engine. RecordingClient appends the engine's events to the same Journal.
 * FakeTestWindow plays a user who answers at open, and FakeLogicalDrives reports drive letters
 * from a map.
 */
#pragma once
// Scripted stand-ins around the engine: testers that record every call with its arguments in
// one shared journal and raise whatever events their script asks for, a client sink that
// journals the engine's events, test windows with a scripted user, and fixed drive letters.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "testlib/engine/logical_drives.h"
#include "testlib/engine/test_main.h"
#include "testlib/testers/api/tester_factory.h"
#include "testlib/testers/contract/tester_contract.h"

namespace hvxtest::fakes {

// One timeline of everything that happened: tester calls and the client's events.
class Journal {
 public:
  void add(std::string line) { lines_.push_back(std::move(line)); }
  const std::vector<std::string>& lines() const { return lines_; }
  // The lines that begin with prefix, in order.
  std::vector<std::string> starting(const std::string& prefix) const {
    // For example, starting("CProcessor") keeps only processor calls and drops pumps and client
    // events such as "overall(100)".
    std::vector<std::string> out;
    for (const auto& l : lines_)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  void clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

// Arguments as the journal writes them: texts quoted, arrays in brackets.
inline void WriteArg(std::ostream& out, const std::string& v) { out << '"' << v << '"'; }
// Text is quoted, so a journal line like TestStringOps("5", "7", 2, 4) tells text values apart
// from numbers.
inline void WriteArg(std::ostream& out, const char* v) { out << '"' << v << '"'; }
// Uses the stream's default formatting, so 5.0 is written as 5 and an FPU call reads
// TestFPUOperations(5, 7, 2, 4).
inline void WriteArg(std::ostream& out, double v) { out << v; }
// Every integral type, uint8_t and bool included, is widened to int64_t before writing, so a byte
// mask {1, 0} prints as the numbers 1 and 0 rather than as characters.
template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
void WriteArg(std::ostream& out, T v) { out << static_cast<int64_t>(v); }
template <typename T>
void WriteArg(std::ostream& out, const std::vector<T>& v) {
  // Elements are separated by a bare comma, as in [1,0], while Call separates whole arguments with
  // a comma and a space.
  out << '[';
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) out << ',';
    WriteArg(out, v[i]);
  }
  out << ']';
}

// Builds "what(a, b, ...)", or "what()" with no arguments; Call("overall", 100) gives
// "overall(100)".
template <typename... Args>
std::string Call(const std::string& what, const Args&... args) {
  std::ostringstream out;
  out << what << '(';
  bool first = true;
  ((out << (first ? "" : ", "), WriteArg(out, args), first = false), ...);
  out << ')';
  return out.str();
}

// The common part of every fake tester: it journals each call as "<Tag>.<Method>(args)" and
// then runs the test's script for that call, which may raise events or pump messages.
template <typename Interface>
class FakeTester : public Interface, public TesterContract {
 public:
  using Script = std::function<void(const std::string& call, FakeTester& tester)>;

  // The TesterContract base is built before the members, from tag while it is still intact, and
  // only then is tag moved into tag_, so both hold the same text.
  FakeTester(Journal& journal, std::string tag, Script script)
      : TesterContract(tag), journal_(journal), tag_(std::move(tag)), script_(std::move(script)) {}

  // Each control call is journaled and scripted before the contract's own handling runs.
  void PauseTest() override {
    Called("PauseTest");
    TesterContract::PauseTest();
  }
  void ResumeTest() override {
    Called("ResumeTest");
    TesterContract::ResumeTest();
  }
  void AbortTest() override {
    Called("AbortTest");
    TesterContract::AbortTest();
  }

  // What a script raises.
  void Status(std::string name, std::string parameters, std::string log, int32_t percent) {
    RaiseTestStatusInformation(std::move(name), std::move(parameters), std::move(log), percent);
  }
  void Complete(std::string name, EnumTestResult result) { RaiseTestCompletion(std::move(name), result); }
  void Comment(std::string text) { RaiseLogComment(std::move(text)); }
  // Records an error under label with an empty second argument; FakeMemory uses it when allocation
  // or freeing is set to fail.
  void Fail(const std::string& label) { RecordError(label, {}); }
  bool Aborted() const { return AbortFlag(); }
  bool Paused() const { return PauseFlag(); }

 protected:
  template <typename... Args>
  void Called(const std::string& method, const Args&... args) {
    std::string call = Call(tag_ + "." + method, args...);
    // The line is journaled before the script runs, so a script sees its own call already recorded
    // and whatever it raises or pumps lands after it. An exception thrown by the script leaves the
    // fake method and reaches the engine.
    journal_.add(call);
    // With no script the fake only records.
    if (script_) script_(call, *this);
  }

 private:
  Journal& journal_;
  std::string tag_;
  Script script_;
};

class FakeProcessor : public FakeTester<IProcessor> {
 public:
  using FakeTester::FakeTester;
  bool Test(int32_t a, int32_t b, int32_t c, std::vector<uint8_t>& mask) override {
    Called("Test", a, b, c, mask);
    return true;
  }
  bool Test16BitReg(int32_t v, int32_t r, int32_t c) override { Called("Test16BitReg", v, r, c); return true; }
  bool Test32BitReg(int32_t v, int32_t r, int32_t c) override { Called("Test32BitReg", v, r, c); return true; }
  bool Test64BitReg(int32_t v, int32_t r, int32_t c) override { Called("Test64BitReg", v, r, c); return true; }
  bool Test16BitMath(int32_t a, int32_t b, int32_t r, int32_t o, int32_t c) override {
    Called("Test16BitMath", a, b, r, o, c);
    return true;
  }
  bool Test32BitMath(int32_t a, int32_t b, int32_t r, int32_t o, int32_t c) override {
    Called("Test32BitMath", a, b, r, o, c);
    return true;
  }
  bool Test16BitLogic(int32_t a, int32_t b, int32_t r, int32_t o, int32_t c) override {
    Called("Test16BitLogic", a, b, r, o, c);
    return true;
  }
  bool Test32BitLogic(int32_t a, int32_t b, int32_t r, int32_t o, int32_t c) override {
    Called("Test32BitLogic", a, b, r, o, c);
    return true;
  }
  bool TestMMXOperations(int32_t a, int32_t b, int32_t r, int32_t o, int32_t c) override {
    Called("TestMMXOperations", a, b, r, o, c);
    return true;
  }
  bool TestSSSE3Operations(int32_t a, int32_t b, int32_t o, int32_t c) override {
    Called("TestSSSE3Operations", a, b, o, c);
    return true;
  }
  bool TestMMXReg(int32_t v, int32_t r, int32_t c) override { Called("TestMMXReg", v, r, c); return true; }
  bool TestFPUOperations(double a, double b, int32_t o, int32_t c) override {
    Called("TestFPUOperations", a, b, o, c);
    return true;
  }
  int32_t TestStringOps(std::string& a, std::string& b, int32_t o, int32_t c) override {
    Called("TestStringOps", a, b, o, c);
    return -1;
  }
};

class FakeMemory : public FakeTester<IMemory> {
 public:
  using FakeTester::FakeTester;
  // Returned by the two getters below without any journal line; a test can set them before
  // running.
  int32_t blocks = 10000;
  int32_t blockSize = 64000;
  // Setting allocates or frees to false makes the matching call record an error through Fail and
  // return false.
  bool allocates = true;
  bool frees = true;

  int32_t BlocksAllocated4Test() const override { return blocks; }
  int32_t BlockSize4Test() const override { return blockSize; }
  bool AllocateMem4Test(int32_t percent) override {
    Called("AllocateMem4Test", percent);
    if (!allocates) Fail("AllocateMem4Test");
    return allocates;
  }
  bool FreeAllocatedMem4Test() override {
    Called("FreeAllocatedMem4Test");
    if (!frees) Fail("FreeAllocatedMem4Test");
    return frees;
  }
  bool MainDataPatternsTest() override { Called("MainDataPatternsTest"); return true; }
  bool WalkingOnesTest() override { Called("WalkingOnesTest"); return true; }
  bool WalkingZerosTest() override { Called("WalkingZerosTest"); return true; }
  bool MovingInversionTest() override { Called("MovingInversionTest"); return true; }
  bool Flood0Test() override { Called("Flood0Test"); return true; }
  bool Flood1Test() override { Called("Flood1Test"); return true; }
  bool CheckboardTest() override { Called("CheckboardTest"); return true; }
  bool InverseCheckboardTest() override { Called("InverseCheckboardTest"); return true; }
  bool TestManual(uint8_t value, int32_t maxErrors) override {
    Called("TestManual", value, maxErrors);
    return true;
  }
};

class FakeDrive : public FakeTester<IDrive> {
 public:
  using FakeTester::FakeTester;
  // The property setters are journaled like the test calls, which is what lets the drive runner's
  // tests check the order of properties before each Test.
  void DriveNo(int32_t v) override { Called("DriveNo", v); }
  void RandomTestReadNo(int32_t v) override { Called("RandomTestReadNo", v); }
  void TestFileMaxSteps(int32_t v) override { Called("TestFileMaxSteps", v); }
  void TestFileSize(int32_t v) override { Called("TestFileSize", v); }
  void TestTrackPercent(int32_t v) override { Called("TestTrackPercent", v); }
  bool Test(int32_t type) override { Called("Test", type); return true; }
  bool TestSeqRead(int32_t d, int32_t l) override { Called("TestSeqRead", d, l); return true; }
  bool TestRandRead(int32_t d, int32_t l, int32_t c) override { Called("TestRandRead", d, l, c); return true; }
  bool TestSeek(int32_t d, int32_t t) override { Called("TestSeek", d, t); return true; }
};

class FakeMonitor : public FakeTester<IMonitor> {
 public:
  using FakeTester::FakeTester;
  bool TestMemory(int32_t colour, std::string& name, int32_t sleep) override {
    Called("TestMemory", colour, name, sleep);
    return true;
  }
};

class FakeVideoCard : public FakeTester<IVideoCard> {
 public:
  using FakeTester::FakeTester;
  bool TestMemory(std::string& name, int32_t& count, std::vector<int32_t>& colours, int32_t sleep) override {
    Called("TestMemory", name, count, colours, sleep);
    return true;
  }
  bool TestVideoFile(std::string& name, std::string& file, std::string& alias, int32_t x, int32_t y, int32_t w,
                     int32_t h) override {
    Called("TestVideoFile", name, file, alias, x, y, w, h);
    return true;
  }
};

class FakeSoundCard : public FakeTester<ISoundCard> {
 public:
  using FakeTester::FakeTester;
  bool TestSoundFile(std::string& name, std::string& file, std::string& alias) override {
    Called("TestSoundFile", name, file, alias);
    return true;
  }
  bool TestSpeaker(std::string& name, int32_t beeps) override {
    Called("TestSpeaker", name, beeps);
    return true;
  }
};

class FakeSerial : public FakeTester<ISerial> {
 public:
  using FakeTester::FakeTester;
  void PortName(const std::string& port) override { Called("PortName", port); }
  bool ExternalLoopback(std::vector<int32_t>& rates, int32_t n, int32_t bufferLen, int32_t timeOut) override {
    Called("ExternalLoopback", rates, n, bufferLen, timeOut);
    return true;
  }
};

class FakeNetworkAdapter : public FakeTester<INetworkAdapter> {
 public:
  using FakeTester::FakeTester;
  bool Test(int32_t code, int32_t testsNo, int32_t id, std::string& ri, std::string& ro, std::string& wi,
            std::string& wo) override {
    Called("Test", code, testsNo, id, ri, ro, wi, wo);
    return true;
  }
};

// A keyboard or mouse window whose "user" is scripted: at open it leaves `verdict` in
// FormResult (or nothing, to stand for a window closed without a verdict) and closes.
class FakeTestWindow : public ITestWindow {
 public:
  FakeTestWindow(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}
  std::function<void(FakeTestWindow&)> user;  // runs at open, after the journal line

  void open() override {
    // Shows FormResult as it stands before the user acts, which is zero or the value left by an
    // earlier open or setter call.
    journal_.add(name_ + ".Show(FormResult " + std::to_string(formResult_) + ")");
    if (user) user(*this);
  }
  // Always reports closed, so the window counts as shut as soon as open returns.
  bool isOpen() const override { return false; }
  int32_t FormResult() const override { return formResult_; }
  void FormResult(int32_t value) override { formResult_ = value; }

 private:
  Journal& journal_;
  std::string name_;
  int32_t formResult_ = 0;
};

// The client: journals the engine's four events; optional hooks act inside the handlers.
class RecordingClient : public ITestMainEvents {
 public:
  explicit RecordingClient(Journal& journal) : journal_(journal) {}
  std::function<void(const std::string& event)> onEvent;

  void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log,
                             int32_t Percent) override {
    Record(Call("status", Name, Parameters, Log, Percent));
  }
  void TestCompletion(std::string& Name, int32_t result) override { Record(Call("completion", Name, result)); }
  void LogComment(std::string& Name) override { Record(Call("comment", Name)); }
  void TestsOverallProgress(int32_t lngValue) override { Record(Call("overall", lngValue)); }

 private:
  void Record(const std::string& event) {
    // The event is journaled before onEvent runs, so a hook sees it already in the timeline and
    // anything the hook causes follows it.
    journal_.add(event);
    if (onEvent) onEvent(event);
  }
  Journal& journal_;
};

// Drive letters of the test's choosing: letter -> drive type.
class FakeLogicalDrives : public ILogicalDrives {
 public:
  std::map<char, int32_t> types;
  uint32_t GetLogicalDrives() override {
    uint32_t mask = 0;
    // Each letter sets bit (letter - 'A'): types holding 'C' and 'D' give 4 | 8 = 12.
    for (const auto& [letter, type] : types) mask |= 1u << (letter - 'A');
    return mask;
  }
  int32_t GetDriveType(char letter) override {
    auto it = types.find(letter);
    // A letter absent from types reports 0.
    return it == types.end() ? 0 : it->second;
  }
};

}  // namespace hvxtest::fakes
