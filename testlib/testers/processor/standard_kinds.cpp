/*
 * Builds the operand table for one standard processor test kind before the run, then runs each
 * pass by reading that pass's operands from the table, sending them to the kind's HalvexCPU kernel
 * and turning a zero result into a failure text. The kKinds entry drives both steps: its layout
 * sets the table's size, which elements are fixed and which are drawn, and which held kernel gets
 * bound. RunPass then switches on the flag. The 64-bit kind first asks about processor and system
 * support, then shares one verdict across the whole process.
 */
#include "testlib/testers/processor/standard_kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/numeric.h"
#include "runtime/random.h"
#include "testlib/model/enums.h"
#include "testlib/testers/basTests/bas_tests.h"
#include "testlib/testers/processor/test64_verdict.h"

namespace hvxtest {
namespace {

// OnePerPass reads element p in pass p, TwoPerPass and TwoDoublesPerPass read elements 2p−1 and
// 2p, and Strings keeps no table because it makes two fresh strings in each pass.
enum class Layout { OnePerPass, TwoPerPass, TwoDoublesPerPass, Strings };

// draw is null for the kinds that need no integer table; zeroBecomesOne turns a drawn zero into
// one, but the fixed elements stay as written, so 16-bit arithmetic still gets a fixed 0.
struct KindSpec {
  int32_t flag;
  const char* name;
  Layout layout;
  int32_t fixed1, fixed2;  // elements 1 and 2 of the table
  int32_t (*draw)();       // integer kinds
  bool zeroBecomesOne;
  const char* kernel;      // the HalvexCPU export one pass calls
};

// The names are shown as they stand, "opearations" included.
constexpr KindSpec kKinds[] = {
    {TEST_CPU_16BITSREGISTERS, "Test 16 bits registers", Layout::OnePerPass, 0, -1, basTests::RandomSignedWord, false, "HVX_CPUTest16BitsRegisters"},
    {TEST_CPU_32BITSREGISTERS, "Test 32 bits registers", Layout::OnePerPass, 0, -1, basTests::RandomSignedWord, false, "HVX_CPUTest32BitsRegisters"},
    {TEST_CPU_16BITSARITHOPS, "Test 16 bits arithmetical operations", Layout::TwoPerPass, 0, 1,
     basTests::RandomSignedByte, true, "HVX_CPUTest16BitsMathOps"},
    {TEST_CPU_32BITSARITHOPS, "Test 32 bits arithmetical operations", Layout::TwoPerPass, 2, 1,
     basTests::RandomSignedWord, true, "HVX_CPUTest32BitsMathOps"},
    {TEST_CPU_STRINGOPS, "Test string operations", Layout::Strings, 0, 0, nullptr, false, "HVX_CPUTestStringOps"},
    {TEST_CPU_16BITSLOGICALOPS, "Test 16 bits logical operations", Layout::TwoPerPass, 2, 1,
     basTests::RandomSignedWord, false, "HVX_CPUTest16BitsLogicalOps"},
    {TEST_CPU_32BITSLOGICALOPS, "Test 32 bits logical opearations", Layout::TwoPerPass, 2, 1,
     basTests::RandomSignedWord, false, "HVX_CPUTest32BitsLogicalOps"},
    {TEST_CPU_FLOATOPS, "Test floating point operations", Layout::TwoDoublesPerPass, 2, 1, nullptr, true, "HVX_CPUTestFPUOps"},
    {TEST_CPU_MMXREGISTERS, "Test MMX registers", Layout::OnePerPass, 0, -1, basTests::RandomSignedWord, false, "HVX_CPUTestMMXRegisters"},
    {TEST_CPU_MMXOPS, "Test MMX operations", Layout::TwoPerPass, 2, 1, basTests::RandomSignedWord, true, "HVX_CPUTestMMXOps"},
    {TEST_CPU_64BITSREGISTERS, "Test 64 bits registers", Layout::OnePerPass, 0, -1, basTests::RandomSignedWord,
     false, "HVX_CPUTest64BitsRegisters"},
    {TEST_CPU_SSSE3OPS, "Test SSSE3 operations", Layout::TwoPerPass, 2, 1, basTests::RandomSignedWord, true, "HVX_CPUTestSSSE3Ops"},
};

// Searches the twelve entries in turn; the constructor reads a null result as a kind with no
// table, no kernel and no name.
const KindSpec* FindKind(int32_t type) {
  for (const auto& kind : kKinds)
    if (kind.flag == type) return &kind;
  return nullptr;
}

// Register and operation selections of one pass (what they select is HalvexCPU's business).
constexpr int32_t kAllFourRegisters = 15;       // AX..DX / EAX..EDX
constexpr int32_t kPairAxCx = 5;                // the pair every arithmetic operation accepts
constexpr int32_t kAllArithmetic = 0x3FF;
constexpr int32_t kPairBxCx = 6;
constexpr int32_t kAllLogical = 0xF;
constexpr int32_t kAllStringOps = 0x1F;
constexpr int32_t kAllX87 = 0x3FF;
constexpr int32_t kAllMmxRegisters = 0xFF;
constexpr int32_t kPairMm2Mm6 = 0x44;
constexpr int32_t kAllMmxOps = 0x7FF;
constexpr int32_t kAllSsse3Ops = -1;            // all 32 bits: MMX and XMM forms

std::string Num(int32_t v) { return std::to_string(v); }
std::string Num(double v) { return hvx::CStr(v); }
int32_t Abs(int32_t v) { return v < 0 ? -v : v; }  // table values never hold the smallest integer

// Elements 0 .. last of a table; a run of no passes still holds the two fixed elements.
size_t TableSize(const KindSpec& kind, int32_t passes) {
  const int64_t p = std::max<int32_t>(passes, 0);
  // A negative pass count counts as zero. A one-per-pass kind with 5 passes ends at element 7
  // (size 8), a two-per-pass kind with 5 passes ends at 10 (size 11), and 0 passes gives size 3.
  const int64_t last = kind.layout == Layout::OnePerPass ? p + 2 : 2 * p;
  return static_cast<size_t>(std::max<int64_t>(last, 2) + 1);
}

// The last element a pass reads; elements 3 up to it are drawn.
int64_t LastDrawn(const KindSpec& kind, int32_t passes) {
  const int64_t p = std::max<int32_t>(passes, 0);
  // A one-per-pass kind with 5 passes draws elements 3..5, so passes 1 and 2 test the fixed
  // elements and elements 6 and 7 stay zero, unread. A two-per-pass kind with 5 passes draws
  // elements 3..10, and pass 1 uses the fixed pair.
  return kind.layout == Layout::OnePerPass ? p : 2 * p;
}

}  // namespace

std::string RandomTestString() {
  // The generator is re-seeded on every call, which also moves the shared sequence that later
  // draws by any kind will read.
  hvx::randomizeFromTimer();
  const int length = static_cast<int>(std::floor(hvx::rnd() * 32.0 + 1));
  std::string text;
  text.reserve(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) text += static_cast<char>(static_cast<int>(std::floor(hvx::rnd() * 96.0 + 32)));
  return text;
}

StandardKindRun::StandardKindRun(int32_t lngTestType, int32_t passes) {
  const KindSpec* kind = FindKind(lngTestType);
  // An unknown type leaves flag_ at 0, so IsStandard is false, Name is empty and each pass falls
  // to RunPass's default.
  if (!kind) return;
  if (kind->layout == Layout::TwoDoublesPerPass) {
    doubles_.assign(TableSize(*kind, passes), 0.0);
    doubles_[1] = kind->fixed1;
    doubles_[2] = kind->fixed2;
    for (int64_t i = 3; i <= LastDrawn(*kind, passes); ++i) {
      // The float kind scales the generator's fraction by 128 instead of calling a draw function.
      double value = static_cast<double>(hvx::rnd()) * 128;
      if (value == 0 && kind->zeroBecomesOne) value = 1.0;
      doubles_[static_cast<size_t>(i)] = value;
    }
  } else if (kind->layout != Layout::Strings) {
    values_.assign(TableSize(*kind, passes), 0);
    values_[1] = kind->fixed1;
    values_[2] = kind->fixed2;
    for (int64_t i = 3; i <= LastDrawn(*kind, passes); ++i) {
      int32_t value = kind->draw();
      if (value == 0 && kind->zeroBecomesOne) value = 1;
      values_[static_cast<size_t>(i)] = value;
    }
  }
  // Only the holder that matches the layout gets the export's name; the other per-layout holders
  // keep a null name and this kind never calls them.
  switch (kind->layout) {
    case Layout::OnePerPass: oneValueKernel_ = OneValueKernel(kind->kernel); break;
    case Layout::TwoDoublesPerPass: fpuKernel_ = FpuKernel(kind->kernel); break;
    case Layout::Strings: stringKernel_ = StringKernel(kind->kernel); break;
    case Layout::TwoPerPass:
      // SSSE3 is the one two-value kind whose export takes no register pair, so it gets its own
      // three-argument holder.
      if (kind->flag == TEST_CPU_SSSE3OPS)
        ssse3Kernel_ = Ssse3Kernel(kind->kernel);
      else
        twoValueKernel_ = TwoValueKernel(kind->kernel);
      break;
  }
  // These are set last, so an unknown type returns above and leaves them empty.
  flag_ = kind->flag;
  name_ = kind->name;
}

PassOutcome StandardKindRun::RunPass(int32_t p, const StatusSink& status, std::string& failureTail) {
  // A kernel result of zero fails the pass and any other value passes; failureTail is written only
  // on failure.
  auto verdict = [&](int32_t kernelResult, std::string tail) {
    if (kernelResult != 0) return PassOutcome::Good;
    failureTail = std::move(tail);
    return PassOutcome::Failed;
  };
  // at() throws for a pass outside the table. For example, pass 0 of a two-value kind indexes
  // 2·0−1, which wraps to the largest size_t.
  const auto one = [&] { return values_.at(static_cast<size_t>(p)); };
  const auto first = [&] { return values_.at(static_cast<size_t>(2 * int64_t{p} - 1)); };
  const auto second = [&] { return values_.at(static_cast<size_t>(2 * int64_t{p})); };

  switch (flag_) {
    case TEST_CPU_16BITSREGISTERS:
    case TEST_CPU_32BITSREGISTERS:
    case TEST_CPU_MMXREGISTERS: {
      const int32_t v = one();
      status("Testing value: " + Num(v));
      const int32_t mask = flag_ == TEST_CPU_MMXREGISTERS ? kAllMmxRegisters : kAllFourRegisters;
      return verdict(oneValueKernel_(v, mask), " error. Testing value: " + Num(v));
    }
    case TEST_CPU_16BITSARITHOPS:
    case TEST_CPU_32BITSARITHOPS: {
      // The arithmetic kernels get magnitudes, so a drawn −7 is sent as 7.
      const int32_t a = Abs(first()), b = Abs(second());
      status("Testing value: " + Num(a) + ", " + Num(b));
      return verdict(twoValueKernel_(a, b, kPairAxCx, kAllArithmetic),
                     " error. Testing values: " + Num(a) + ", " + Num(b));
    }
    case TEST_CPU_16BITSLOGICALOPS:
    case TEST_CPU_32BITSLOGICALOPS: {
      // Signed operands go to the kernel; the texts show their magnitudes.
      const int32_t a = first(), b = second();
      status("Testing value: " + Num(Abs(a)) + ", " + Num(Abs(b)));
      return verdict(twoValueKernel_(a, b, kPairBxCx, kAllLogical),
                     " error. Testing values: " + Num(Abs(a)) + ", " + Num(Abs(b)));
    }
    case TEST_CPU_FLOATOPS: {
      const double a = doubles_.at(static_cast<size_t>(2 * int64_t{p} - 1));
      const double b = doubles_.at(static_cast<size_t>(2 * int64_t{p}));
      status("Testing value: " + Num(a) + ", " + Num(b));
      return verdict(fpuKernel_(a, b, kAllX87), " error. Testing values: " + Num(a) + ", " + Num(b));
    }
    case TEST_CPU_MMXOPS: {
      const int32_t a = first(), b = second();
      status("Testing value: " + Num(a) + ", " + Num(b));
      return verdict(twoValueKernel_(a, b, kPairMm2Mm6, kAllMmxOps), " error. Testing values: " + Num(a) + ", " + Num(b));
    }
    case TEST_CPU_SSSE3OPS: {
      const int32_t a = first(), b = second();
      status("Testing value: " + Num(a) + "," + Num(b));
      return verdict(ssse3Kernel_(a, b, kAllSsse3Ops), " error. Testing values: " + Num(a) + ", " + Num(b));
    }
    case TEST_CPU_STRINGOPS: {
      const std::string s1 = RandomTestString();
      const std::string s2 = RandomTestString();
      status("Testing values: " + s1 + ", " + s2);
      return verdict(stringKernel_(s1.c_str(), s2.c_str(), kAllStringOps), " error. Testing values: " + s1 + ", " + s2);
    }
    case TEST_CPU_64BITSREGISTERS:
      return RunSixtyFourBitPass(p, status, failureTail);
    default:
      return PassOutcome::Good;  // not a standard kind: the pass does nothing
  }
}

PassOutcome StandardKindRun::RunSixtyFourBitPass(int32_t p, const StatusSink& status, std::string& failureTail) {
  // Both questions are asked, in this order; each answer is read as a 16-bit integer.
  const bool cpuHasLongMode = static_cast<int16_t>(supports64_()) != 0;
  const bool systemIs64Bit = static_cast<int16_t>(isWin64_()) != 0;
  // A missing capability ends the pass before any status is raised or the shared verdict is
  // touched.
  if (!cpuHasLongMode || !systemIs64Bit) return PassOutcome::NoCapability;

  const int32_t v = values_.at(static_cast<size_t>(p));
  // The square is taken in double, so squaring a 32-bit value cannot overflow.
  status("Testing value: " + Num(static_cast<double>(v) * v));

  Test64BitVerdict& cached = test64BitVerdict();
  // The first pass in the process to reach this point claims the check, and the kernel runs only
  // if that pass is pass 1, on fixed element 1. If a later pass claims it, the verdict is marked
  // done while still not passed, and every pass of every tester after that returns Failed.
  if (!cached.blnTest64BitDone) {
    cached.blnTest64BitDone = true;
    if (p == 1) {
      int32_t result = 0;
      try {
        result = oneValueKernel_(values_.at(1), kAllFourRegisters);
      } catch (...) {
        // No verdict was reached: a later run may still make the check.
        cached.blnTest64BitDone = false;
        throw;
      }
      cached.blnTest64BitPassed = result != 0;
    }
  }
  // Once the check has run, passes read only the cached verdict and never call the kernel again.
  if (cached.blnTest64BitPassed) return PassOutcome::Good;
  // The failure text always names element 1, the value that was checked, whatever p is.
  failureTail = " error. Testing value: " + Num(values_.at(1));
  return PassOutcome::Failed;
}

}  // namespace hvxtest
