// CProcessor::Test: events, library calls and pumps of a standard run, byte for byte, with
// the fake HalvexCPU.
#include <cmath>
#include <functional>

#include "runtime/numeric.h"
#include "testlib/testers/basTests/bas_tests.h"
#include "tests/testlib/processor/processor_fixture.h"

namespace hvxtest::processor_tests {
namespace {

using Lines_ = std::vector<std::string>;

// Decimal text of an int, as the fake journals integer operands and the status shows them.
std::string S(int32_t v) { return std::to_string(v); }
std::string K(double v) {  // a double as the fake journals it
  char buffer[40];
  // Seventeen significant digits are enough to round-trip any double, so the expected journal text
  // matches the fake's text for the same drawn value.
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// One expected pass of a kind on one core: the kernel call the fake journals and the parameters
// text of the status sent just before it.
struct Pass {
  std::string kernel;      // the fake's journal line of the call
  std::string parameters;  // the status's parameters text
};

// The operands of pass 2 for the pair kinds: elements 3 and 4, drawn in order after the seed.
std::pair<int32_t, int32_t> DrawPair(int32_t (*draw)(), bool zeroBecomesOne) {
  // A drawn 0 becomes 1 only when zeroBecomesOne is set; any other value passes through unchanged.
  auto one = [&] {
    int32_t v = draw();
    return v == 0 && zeroBecomesOne ? 1 : v;
  };
  // Two separate statements fix the draw order, so a is always the first draw and b the second.
  int32_t a = one();
  int32_t b = one();
  return {a, b};
}

// One parameterised kind: id names the test instance, flag is the kind passed to Test, and name is
// the text the status and completion events carry.
struct KindCase {
  const char* id;
  int32_t flag;
  std::string name;
  std::function<std::vector<Pass>()> passes;  // passes 1 and 2, computed after re-seeding
};

// Kinds with one operand draw nothing: pass 1 tests 0 and pass 2 tests -1, with the kind's mask.
// For example, OneValue("Test16BitsRegisters", 15) gives "Test16BitsRegisters(0, 15)" with
// "Testing value: 0".
std::vector<Pass> OneValue(const char* kernel, int32_t mask) {
  return {{std::string(kernel) + "(0, " + S(mask) + ")", "Testing value: 0"},
          {std::string(kernel) + "(-1, " + S(mask) + ")", "Testing value: -1"}};
}

// Pass 1 uses fixed1 and 1. In pass 2, zeros are replaced before the absolute value is taken, so b
// is never 0. For example, draws of -7 and 0 give "(7, 1, 5, 1023)".
std::vector<Pass> Arithmetic(const char* kernel, int32_t fixed1, int32_t (*draw)()) {
  auto [a, b] = DrawPair(draw, true);
  a = std::abs(a), b = std::abs(b);
  return {{std::string(kernel) + "(" + S(fixed1) + ", 1, 5, 1023)", "Testing value: " + S(fixed1) + ", 1"},
          {std::string(kernel) + "(" + S(a) + ", " + S(b) + ", 5, 1023)", "Testing value: " + S(a) + ", " + S(b)}};
}

// Zeros are kept here, and the kernel gets the signed draws while the status shows their absolute
// values. For example, draws of -3 and 4 give the call "(-3, 4, 6, 15)" with the status "Testing
// value: 3, 4".
std::vector<Pass> Logic(const char* kernel) {
  auto [a, b] = DrawPair(basTests::RandomSignedWord, false);
  return {{std::string(kernel) + "(2, 1, 6, 15)", "Testing value: 2, 1"},
          {std::string(kernel) + "(" + S(a) + ", " + S(b) + ", 6, 15)",
           "Testing value: " + S(std::abs(a)) + ", " + S(std::abs(b))}};
}

// Each lambda draws from the shared generator, so it has to run before Test makes its own draws.
const KindCase kKindCases[] = {
    {"Registers16", TEST_CPU_16BITSREGISTERS, "Test 16 bits registers",
     [] { return OneValue("Test16BitsRegisters", 15); }},
    {"Registers32", TEST_CPU_32BITSREGISTERS, "Test 32 bits registers",
     [] { return OneValue("Test32BitsRegisters", 15); }},
    {"MmxRegisters", TEST_CPU_MMXREGISTERS, "Test MMX registers", [] { return OneValue("TestMMXRegisters", 255); }},
    {"Arithmetic16", TEST_CPU_16BITSARITHOPS, "Test 16 bits arithmetical operations",
     [] { return Arithmetic("Test16BitsMathOps", 0, basTests::RandomSignedByte); }},
    {"Arithmetic32", TEST_CPU_32BITSARITHOPS, "Test 32 bits arithmetical operations",
     [] { return Arithmetic("Test32BitsMathOps", 2, basTests::RandomSignedWord); }},
    {"Logic16", TEST_CPU_16BITSLOGICALOPS, "Test 16 bits logical operations",
     [] { return Logic("Test16BitsLogicalOps"); }},
    {"Logic32", TEST_CPU_32BITSLOGICALOPS, "Test 32 bits logical opearations",
     [] { return Logic("Test32BitsLogicalOps"); }},
    {"FloatingPoint", TEST_CPU_FLOATOPS, "Test floating point operations",
     [] {
       // Scales the generator's value by 128 and replaces an exact 0 with 1.0; a value of 0.5
       // becomes 64.
       auto draw = [] {
         double v = static_cast<double>(hvx::rnd()) * 128;
         return v == 0 ? 1.0 : v;
       };
       double a = draw();
       double b = draw();
       // The kernel line formats the operands with K, while the status formats them with
       // hvx::CStr, so the two texts can differ for the same value.
       return std::vector<Pass>{
           {"TestFPUOps(2, 1, 1023)", "Testing value: 2, 1"},
           {"TestFPUOps(" + K(a) + ", " + K(b) + ", 1023)", "Testing value: " + hvx::CStr(a) + ", " + hvx::CStr(b)}};
     }},
    {"MmxOperations", TEST_CPU_MMXOPS, "Test MMX operations",
     [] {
       // As for the arithmetic kinds, zeros become 1, but the signs are kept in both the call and
       // the status.
       auto [a, b] = DrawPair(basTests::RandomSignedWord, true);
       return std::vector<Pass>{{"TestMMXOps(2, 1, 68, 2047)", "Testing value: 2, 1"},
                                {"TestMMXOps(" + S(a) + ", " + S(b) + ", 68, 2047)",
                                 "Testing value: " + S(a) + ", " + S(b)}};
     }},
    {"Ssse3Operations", TEST_CPU_SSSE3OPS, "Test SSSE3 operations",
     [] {
       auto [a, b] = DrawPair(basTests::RandomSignedWord, true);
       // This kind's status writes its operands with no space after the comma.
       return std::vector<Pass>{{"TestSSSE3Ops(2, 1, -1)", "Testing value: 2,1"},
                                {"TestSSSE3Ops(" + S(a) + ", " + S(b) + ", -1)", "Testing value: " + S(a) + "," + S(b)}};
     }},
};

class StandardKinds : public ProcessorTest, public ::testing::WithParamInterface<KindCase> {};

// Two cores, two passes, every kernel agrees: pass 1 uses the fixed operands, pass 2 the first
// drawn ones, and both cores test the same table.
TEST_P(StandardKinds, TwoCoresTwoPassesEventByEvent) {
  const KindCase& c = GetParam();
  const std::vector<Pass> passes = c.passes();
  // Re-seeding after the expectations have drawn lets Test draw from kSeed again; the expected
  // operands match only if the lambda's draws also started from that seed.
  hvx::randomize(kSeed);

  std::vector<uint8_t> mask{1, 1};
  // The second argument is the number of passes per core and the third is the number of cores; one
  // mask entry is given per core.
  EXPECT_TRUE(cpu->Test(c.flag, 2, 2, mask));

  const std::string core1 = c.name + " (Core 1)", core2 = c.name + " (Core 2)";
  // Progress advances by a quarter at each of the four core-pass steps: 25, 50, 75, 100.
  const Lines_ expected{
      "status(" + c.name + "|||0)",
      "GetCurrentState()",
      "SetCore(1)",
      "status(" + core1 + "|" + passes[0].parameters + "||25)",
      passes[0].kernel,
      "status(" + core1 + "|" + passes[1].parameters + "||50)",
      passes[1].kernel,
      "SetCore(2)",
      "status(" + core2 + "|" + passes[0].parameters + "||75)",
      passes[0].kernel,
      "status(" + core2 + "|" + passes[1].parameters + "||100)",
      passes[1].kernel,
      "RestoreSystemAffinity(7)",
      "status(|||100)",
      "completion(" + c.name + "|3)",
  };
  EXPECT_EQ(Journal(), expected);
}

INSTANTIATE_TEST_SUITE_P(Processor, StandardKinds, ::testing::ValuesIn(kKindCases),
                         [](const auto& info) { return std::string(info.param.id); });

// A failing kernel: the failure status and comment with the kind's texts, then the error end
// (empty name, error 0 with no description), then the affinity goes back.
struct FailureCase {
  const char* id;
  int32_t flag;
  std::string name;
  std::string kernel;      // pass 1 on core 1
  std::string parameters;  // its status text
  std::string tail;        // after the name in the failure status, after the label in the comment
};

class FailingKernel : public ProcessorTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingKernel, FailureEndThenErrorEnd) {
  const FailureCase& c = GetParam();
  // Every kernel call fails, so the run stops after pass 1 on core 1 and core 2 is never set.
  fake_cpu::control().kernel = [](const std::string&) { return 0; };
  std::vector<uint8_t> mask{1, 1};
  EXPECT_FALSE(cpu->Test(c.flag, 2, 2, mask));

  const std::string core1 = c.name + " (Core 1)";
  // The argument of WrongResultText matches the failing core: 1 here and 2 in the second-core test
  // below.
  const Lines_ expected{
      "status(" + c.name + "|||0)",
      "GetCurrentState()",
      "SetCore(1)",
      "status(" + core1 + "|" + c.parameters + "||25)",
      c.kernel,
      "status(" + core1 + "||" + c.name + c.tail + "|-1)",
      "comment(" + core1 + c.tail + ")",
      "completion(" + c.name + "|2)",
      "status(||[CProcessor.Test] Error Code 0: " + WrongResultText(1) + "|-1)",
      "RestoreSystemAffinity(7)",
  };
  EXPECT_EQ(Journal(), expected);
  EXPECT_EQ(cpu->GetEntireErrorDescription(), "[CProcessor.Test] Error Code 0: " + WrongResultText(1));
}

// The tails use "value" for one-operand kinds and "values" for two; SSSE3's status keeps "2,1"
// while its tail reads "2, 1".
INSTANTIATE_TEST_SUITE_P(
    Processor, FailingKernel,
    ::testing::Values(
        FailureCase{"Registers16", TEST_CPU_16BITSREGISTERS, "Test 16 bits registers", "Test16BitsRegisters(0, 15)",
                    "Testing value: 0", " error. Testing value: 0"},
        FailureCase{"Arithmetic16", TEST_CPU_16BITSARITHOPS, "Test 16 bits arithmetical operations",
                    "Test16BitsMathOps(0, 1, 5, 1023)", "Testing value: 0, 1", " error. Testing values: 0, 1"},
        FailureCase{"Logic32", TEST_CPU_32BITSLOGICALOPS, "Test 32 bits logical opearations",
                    "Test32BitsLogicalOps(2, 1, 6, 15)", "Testing value: 2, 1", " error. Testing values: 2, 1"},
        FailureCase{"FloatingPoint", TEST_CPU_FLOATOPS, "Test floating point operations", "TestFPUOps(2, 1, 1023)",
                    "Testing value: 2, 1", " error. Testing values: 2, 1"},
        FailureCase{"MmxRegisters", TEST_CPU_MMXREGISTERS, "Test MMX registers", "TestMMXRegisters(0, 255)",
                    "Testing value: 0", " error. Testing value: 0"},
        FailureCase{"Ssse3", TEST_CPU_SSSE3OPS, "Test SSSE3 operations", "TestSSSE3Ops(2, 1, -1)",
                    "Testing value: 2,1", " error. Testing values: 2, 1"}),
    [](const auto& info) { return std::string(info.param.id); });

TEST_F(ProcessorTest, KernelFailingOnTheSecondCoreEndsTheRunThere) {
  // Only the third kernel call fails: core 1 runs two good passes, then pass 1 on core 2 fails.
  fake_cpu::control().kernel = [](const std::string&) { return fake_cpu::control().kernelCalls == 3 ? 0 : 1; };
  std::vector<uint8_t> mask{1, 1, 1};
  EXPECT_FALSE(cpu->Test(TEST_CPU_32BITSREGISTERS, 2, 3, mask));
  // The mask allows three cores, but no SetCore(3) follows because the run ends at the core-2
  // failure.
  EXPECT_EQ(Lines({"SetCore("}), (Lines_{"SetCore(1)", "SetCore(2)"}));
  EXPECT_EQ(fake_cpu::control().kernelCalls, 3);
  // These are the last six journal lines: the failing call, the failure status and comment, the
  // completion, the error status and the affinity restore.
  const Lines_ tail(Journal().end() - 6, Journal().end());
  EXPECT_EQ(tail, (Lines_{"Test32BitsRegisters(0, 15)",
                          "status(Test 32 bits registers (Core 2)||Test 32 bits registers error. Testing value: 0|-1)",
                          "comment(Test 32 bits registers (Core 2) error. Testing value: 0)",
                          "completion(Test 32 bits registers|2)",
                          "status(||[CProcessor.Test] Error Code 0: " + WrongResultText(2) + "|-1)",
                          "RestoreSystemAffinity(7)"}));
}

// The string kind makes two new strings per pass, s1 first, and shows them as they went.
TEST_F(ProcessorTest, StringKindSendsFreshPrintableStrings) {
  std::vector<uint8_t> mask{1, 1};
  // Three passes on each of two cores give six kernel calls and six statuses.
  EXPECT_TRUE(cpu->Test(TEST_CPU_STRINGOPS, 3, 2, mask));
  const auto kernels = Lines({"TestStringOps("});
  const auto statuses = Lines({"status(Test string operations (Core"});
  ASSERT_EQ(kernels.size(), 6u);
  ASSERT_EQ(statuses.size(), 6u);
  for (size_t i = 0; i < kernels.size(); ++i) {
    // "TestStringOps("s1", "s2", 31)": split at the quotes the fake puts around each string.
    const std::string& call = kernels[i];
    ASSERT_EQ(call.substr(call.size() - 5), ", 31)");
    // Starting two characters past the opening quote skips s1's first character, so an empty s1
    // cannot match the separator.
    const size_t open1 = call.find('"'), sep = call.find("\", \"", open1 + 1 + 1) ;
    // s1 is at least one character long, so the separator lies after it.
    ASSERT_NE(sep, std::string::npos);
    const std::string s1 = call.substr(open1 + 1, sep - open1 - 1);
    // s2 runs from just after the separator to the closing quote, which sits six characters from
    // the end. For example, in TestStringOps("ab", "c", 31), of size 28, sep is 17, so s1 is "ab"
    // and s2 is substr(21, 1) = "c".
    const std::string s2 = call.substr(sep + 4, call.size() - 5 - 1 - (sep + 4));
    for (const std::string& s : {s1, s2}) {
      // Each string holds 1 to 32 characters, all with codes from 32 to 127.
      EXPECT_GE(s.size(), 1u);
      EXPECT_LE(s.size(), 32u);
      for (unsigned char ch : s) {
        EXPECT_GE(ch, 32);
        EXPECT_LE(ch, 127);
      }
    }
    const std::string core = i < 3 ? "1" : "2";
    // The percent is the rounded share of six steps: i = 0 gives 16.67, which rounds to 17; i = 2
    // gives 50; i = 3 gives 67.
    EXPECT_EQ(statuses[i], "status(Test string operations (Core " + core + ")|Testing values: " + s1 + ", " + s2 +
                               "||" + std::to_string(static_cast<int>(hvx::roundHalfEven((i + 1) * 100.0 / 6))) + ")");
  }
  EXPECT_EQ(Events().back(), "completion(Test string operations|3)");
}

TEST_F(ProcessorTest, StringFailureTextNamesBothStrings) {
  fake_cpu::control().kernel = [](const std::string&) { return 0; };
  std::vector<uint8_t> mask{1};
  // With one pass on one core, the only status before the failure shows 100 percent.
  EXPECT_FALSE(cpu->Test(TEST_CPU_STRINGOPS, 1, 1, mask));
  const auto statuses = Lines({"status(Test string operations (Core 1)|Testing values: "});
  ASSERT_EQ(statuses.size(), 1u);
  // Strips the status prefix and then the "||100)" suffix, leaving "Testing values: s1, s2"
  // exactly as shown.
  const std::string values = statuses[0].substr(std::string("status(Test string operations (Core 1)|").size());
  const std::string shown = values.substr(0, values.size() - std::string("||100)").size());
  // The failure comment repeats that same text after " error. ".
  EXPECT_EQ(Lines({"comment("}), Lines_{"comment(Test string operations (Core 1) error. " + shown + ")"});
}

// Drawn operands keep to their ranges: arithmetic second operands are never 0, the 16-bit
// arithmetic operands stay below 128, floating-point operands lie in (0, 128).
TEST_F(ProcessorTest, DrawnOperandsKeepTheirRanges) {
  std::vector<uint8_t> mask{1};
  // The results of Test are ignored here; only the journalled operands are checked.
  cpu->Test(TEST_CPU_16BITSARITHOPS, 400, 1, mask);
  cpu->Test(TEST_CPU_FLOATOPS, 400, 1, mask);
  int arithmetic = 0, floating = 0;
  for (const auto& line : Journal()) {
    int32_t a, b;
    double x, y;
    if (std::sscanf(line.c_str(), "Test16BitsMathOps(%d, %d, 5, 1023)", &a, &b) == 2) {
      ++arithmetic;
      EXPECT_TRUE(a >= 0 && a <= 127 && b >= 1 && b <= 127) << line;
    } else if (std::sscanf(line.c_str(), "TestFPUOps(%lf, %lf, 1023)", &x, &y) == 2) {
      ++floating;
      EXPECT_TRUE(x > 0 && x < 128 && y > 0 && y < 128) << line;
    }
  }
  // All 400 passes are counted, including pass 1, whose fixed operands (0, 1) and (2, 1) also lie
  // within the ranges.
  EXPECT_EQ(arithmetic, 400);
  EXPECT_EQ(floating, 400);
}

}  // namespace
}  // namespace hvxtest::processor_tests
