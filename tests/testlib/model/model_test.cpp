// Test records: CTest, CTests, CTestParam, CTestParams, CDevice and the published enumerations.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/error.h"
#include "testlib/model/model.h"

using namespace hvxtest;

namespace {

// Returns the number of the hvx::RuntimeError that action throws, or 0 if it returns normally;
// other exception types pass through.
int errorNumberOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const hvx::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

std::shared_ptr<CTestParam> param(const std::string& name, Variant value) {
  auto p = std::make_shared<CTestParam>();
  p->Name(name);
  p->Value(std::move(value));
  return p;
}

std::shared_ptr<CTest> named(const std::string& name) {
  auto t = std::make_shared<CTest>();
  t->Name(name);
  return t;
}

}  // namespace

// Pins some _MANUAL flags to literal values and others to their base flag shifted left by 10, so a
// change to either form is caught.
TEST(Enumerations, ManualFlagsThatAreNotShiftedByTen) {
  EXPECT_EQ(TEST_CPU_64BITSREGISTERS_MANUAL, 0x200000);
  EXPECT_EQ(TEST_CPU_SSSE3OPS_MANUAL, 0x800000);
  EXPECT_EQ(TEST_CPU_MMXOPS_MANUAL, TEST_CPU_MMXOPS << 10);
  EXPECT_EQ(TEST_MEMORY_INVERSECHECKBOARD_MANUAL, TEST_MEMORY_INVERSECHECKBOARD << 10);
  EXPECT_EQ(TEST_DRV_QUICK_MANUAL, TEST_DRV_QUICK << 10);
  EXPECT_EQ(TEST_MEMORY_FLOOD0_MANUAL, 0x4000);
}

TEST(Enumerations, PlainValuesAndComponentNumbers) {
  EXPECT_EQ(TEST_VIDEO_FILE_MPEG2, 3);
  EXPECT_EQ(TEST_VIDEO_MEMORY, 4);
  EXPECT_EQ(TEST_NETCARD_WRITE, 3);
  EXPECT_EQ(CT_CPU, 1);
  EXPECT_EQ(CT_Mouse, 10);
  EXPECT_EQ(CT_USB, 13);
  EXPECT_EQ(TEST_SND_SPEAKER, 64);
  EXPECT_EQ(TEST_MON_COLORBLUE, 4);
  EXPECT_EQ(Display, 1);
  EXPECT_EQ(EVENT_COMPLETION, 2);
}

// The cases 8, -1 and 9 lie outside 0..7 and expect empty text; the static_cast lets such values
// reach ResultName.
TEST(CTestRecord, ResultNameTable) {
  const std::vector<std::pair<int32_t, std::string>> table = {
      {0, "Not started"}, {1, "Running"}, {2, "Error"}, {3, "Passed"}, {4, "Paused"}, {5, "Aborted"},
      {6, "Timeout"},     {7, "Skipped"}, {8, ""},      {-1, ""},      {9, ""},
  };
  CTest test;
  for (const auto& [result, text] : table) {
    test.result(static_cast<EnumTestResult>(result));
    EXPECT_EQ(test.ResultName(), text) << "result " << result;
  }
}

// Passes and CurrentPass start at 1, not 0, and both Parameters and Log are non-null collections
// from the start.
TEST(CTestRecord, NewTestReadsItsDefaults) {
  CTest test;
  EXPECT_EQ(test.Name(), "");
  EXPECT_EQ(test.ComponentName(), "");
  EXPECT_EQ(test.Code(), 0);
  EXPECT_EQ(test.Core(), 0);
  EXPECT_TRUE(test.CoreMask().empty());
  EXPECT_EQ(test.Passes(), 1);
  EXPECT_EQ(test.CurrentPass(), 1);
  EXPECT_EQ(test.ComponentType(), 0);
  EXPECT_EQ(test.result(), TESTRES_NOTSTARTED);
  EXPECT_EQ(test.ResultName(), "Not started");
  ASSERT_NE(test.Parameters(), nullptr);
  EXPECT_EQ(test.Parameters()->Count(), 0);
  ASSERT_NE(test.Log(), nullptr);
  EXPECT_EQ(test.Log()->count(), 0);
  EXPECT_EQ(test.StartDate(), hvx::DateTime{});
  EXPECT_EQ(test.EndDate(), hvx::DateTime{});
}

// Both the setter and the getter copy: changing the source vector or the copy that was read leaves
// the stored mask at {1, 0, 1}.
TEST(CTestRecord, CoreMaskIsCopiedBothWays) {
  CTest test;
  std::vector<uint8_t> mask = {1, 0, 1};
  test.CoreMask(mask);
  mask[0] = 0;
  auto read = test.CoreMask();
  EXPECT_EQ(read, (std::vector<uint8_t>{1, 0, 1}));
  read[1] = 1;
  EXPECT_EQ(test.CoreMask(), (std::vector<uint8_t>{1, 0, 1}));
}

TEST(CTestRecord, ReplacingParametersSharesTheGivenSetAndNeverLeavesNone) {
  CTest test;
  auto mine = std::make_shared<CTestParams>();
  ASSERT_TRUE(mine->Add(param("TIMEOUT", 5)));
  test.Parameters(mine);
  EXPECT_EQ(test.Parameters(), mine);
  // A null replacement installs a fresh empty set instead of storing null.
  test.Parameters(nullptr);
  ASSERT_NE(test.Parameters(), nullptr);
  EXPECT_EQ(test.Parameters()->Count(), 0);
  // A lookup in the empty set fails as an unknown key does, which a runner's error path handles.
  EXPECT_EQ(errorNumberOf([&] { test.Parameters()->ItemByKey("TIMEOUT"); }), 5);
}

// CTests does not check for duplicates, so the same pointer added twice takes two positions;
// ItemByIdx is 1-based.
TEST(CTestList, AddKeepsOrderAndAllowsTheSameTestTwice) {
  CTests tests;
  auto a = named("A");
  auto b = named("B");
  EXPECT_TRUE(tests.Add(a));
  EXPECT_TRUE(tests.Add(b));
  EXPECT_TRUE(tests.Add(a));
  ASSERT_EQ(tests.Count(), 3);
  EXPECT_EQ(tests.ItemByIdx(1), a);
  EXPECT_EQ(tests.ItemByIdx(2), b);
  EXPECT_EQ(tests.ItemByIdx(3), a);
  std::vector<std::string> names;
  // NewEnum yields the tests in the order they were added, duplicates included.
  for (const auto& t : tests.NewEnum()) names.push_back(t->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "A"}));
}

TEST(CTestList, AddOfNoTestReturnsFalseAndLeavesTheListUnchanged) {
  CTests tests;
  ASSERT_TRUE(tests.Add(named("A")));
  EXPECT_FALSE(tests.Add(nullptr));
  EXPECT_EQ(tests.Count(), 1);
}

TEST(CTestList, PositionsOutsideTheListAreSubscriptErrors) {
  CTests tests;
  tests.Add(named("A"));
  // Positions 0, Count()+1 and negatives each throw error 9; the valid range is 1..Count().
  for (int32_t index : {0, 2, -1}) EXPECT_EQ(errorNumberOf([&] { tests.ItemByIdx(index); }), 9) << index;
}

TEST(CTestList, ClearEmptiesAnyList) {
  CTests tests;
  // Clear on an empty list does not throw.
  tests.Clear();
  EXPECT_EQ(tests.Count(), 0);
  for (const char* name : {"A", "B", "C"}) tests.Add(named(name));
  tests.Clear();
  EXPECT_EQ(tests.Count(), 0);
}

// Keys are compared without regard to letter case; the refused Add leaves the first value (30) in
// place.
TEST(CTestParamSet, KeysIgnoreLetterCaseAndADuplicateIsRefused) {
  CTestParams params;
  auto first = param("TIMEOUT", 30);
  EXPECT_TRUE(params.Add(first));
  EXPECT_FALSE(params.Add(param("Timeout", 60)));
  EXPECT_EQ(params.Count(), 1);
  EXPECT_EQ(params.ItemByKey("timeout"), first);
  EXPECT_EQ(params.ItemByKey("TIMEOUT")->Value().toLong(), 30);
}

TEST(CTestParamSet, AddOfNoParameterReturnsFalse) {
  CTestParams params;
  EXPECT_FALSE(params.Add(nullptr));
  EXPECT_EQ(params.Count(), 0);
}

TEST(CTestParamSet, LookupErrors) {
  CTestParams params;
  params.Add(param("MEMPERCENT", 50));
  // Positions out of range throw 9, unknown keys (the empty key too) throw 5, and a failed lookup
  // or Remove leaves the count unchanged.
  EXPECT_EQ(errorNumberOf([&] { params.ItemByIdx(0); }), 9);
  EXPECT_EQ(errorNumberOf([&] { params.ItemByIdx(2); }), 9);
  EXPECT_EQ(errorNumberOf([&] { params.ItemByKey("DRIVENO"); }), 5);
  EXPECT_EQ(errorNumberOf([&] { params.ItemByKey(""); }), 5);
  // Remove reads a text Variant as a key and a numeric one as a position, hence error 5 here and 9
  // on the next line.
  EXPECT_EQ(errorNumberOf([&] { params.Remove(Variant("DRIVENO")); }), 5);
  EXPECT_EQ(errorNumberOf([&] { params.Remove(Variant(3)); }), 9);
  EXPECT_EQ(params.Count(), 1);
}

TEST(CTestParamSet, RemoveByPositionOrKeyAndClear) {
  CTestParams params;
  for (const char* name : {"FREQ1", "FREQ2", "FREQ3", "FREQ4"}) params.Add(param(name, 9600));
  // Position 2 is FREQ2; the key "freq4" then matches FREQ4 despite the case.
  params.Remove(Variant(2));
  params.Remove(Variant("freq4"));
  std::vector<std::string> left;
  for (const auto& p : params.NewEnum()) left.push_back(p->Name());
  EXPECT_EQ(left, (std::vector<std::string>{"FREQ1", "FREQ3"}));
  // A removed key can be added again.
  EXPECT_TRUE(params.Add(param("FREQ2", 19200)));
  params.Clear();
  EXPECT_EQ(params.Count(), 0);
}

// Value and ValueObject exclude each other: setting one clears the other.
TEST(CTestParamValue, HoldsNumbersTextOrAnObject) {
  CTestParam p;
  EXPECT_TRUE(p.Value().isEmpty());
  p.Value(Variant(static_cast<uint8_t>(255)));
  EXPECT_EQ(p.Value().toByte(), 255);
  auto object = std::make_shared<CTests>();
  p.ValueObject(object);
  EXPECT_EQ(p.ValueObject(), object);
  EXPECT_TRUE(p.Value().isEmpty());
  p.Value(Variant("COM1"));
  EXPECT_EQ(p.ValueObject(), nullptr);
  EXPECT_EQ(p.Value().toString(), "COM1");
}

namespace {

class RecordingDeviceEvents : public IDeviceEvents {
 public:
  void TestStatusInformation(std::string& Name, std::string&, std::string&, int32_t Percent) override {
    raised.push_back(Percent);
    lastName = Name;
  }
  void TestCompletion(std::string&, int32_t) override { ++completions; }
  std::vector<int32_t> raised;
  std::string lastName;
  int completions = 0;
};

// Each call builds a fresh device and sink so no state carries over, and it checks that stepping
// raises no completion.
std::vector<int32_t> stepsRaised(const Variant& step, const std::vector<int32_t>& percents) {
  auto events = std::make_shared<RecordingDeviceEvents>();
  CDevice device;
  device.setEventSink(events);
  device.Percent(step);
  for (int32_t percent : percents) {
    std::string name = "Disk", parameters, log;
    device.GenerateStatusEvent(name, parameters, log, percent);
  }
  EXPECT_EQ(events->completions, 0);
  return events->raised;
}

}  // namespace

// The step is rounded to a whole number; a percent is raised when it is 0 or an exact multiple of
// that step, negatives included, so -20 goes out with step 20 and -1 does not.
TEST(CDeviceSteps, RaisesOnlyAtZeroAndAtMultiplesOfTheStep) {
  struct Case {
    Variant step;
    std::vector<int32_t> percents;
    std::vector<int32_t> raised;
  };
  const std::vector<Case> table = {
      {Variant(20), {0, 20, 40, 100}, {0, 20, 40, 100}},
      {Variant(20), {10, 35, 99}, {}},
      {Variant(20), {-1, -20}, {-20}},
      {Variant(19.5), {20, 40, 39}, {20, 40}},   // the step rounds half to even: 20
      {Variant(20.5), {20, 41}, {20}},            // 20.5 -> 20
      {Variant("25"), {25, 30}, {25}},            // numeric text is a number
      {Variant(), {0}, {0}},                      // 0 goes out whatever the step
  };
  for (const auto& c : table) EXPECT_EQ(stepsRaised(c.step, c.percents), c.raised) << c.step.toString();
}

TEST(CDeviceSteps, AMissingOrZeroStepDividesByZeroAndTextIsATypeMismatch) {
  // An empty step, 0, and 0.4 (which rounds to 0) each throw 11; non-numeric text throws 13;
  // nothing is raised before the throw.
  for (const auto& [step, number] : std::vector<std::pair<Variant, int>>{
           {Variant(), 11}, {Variant(0), 11}, {Variant(0.4), 11}, {Variant("abc"), 13}}) {
    auto events = std::make_shared<RecordingDeviceEvents>();
    CDevice device;
    device.setEventSink(events);
    device.Percent(step);
    std::string name = "Disk", parameters, log;
    EXPECT_EQ(errorNumberOf([&] { device.GenerateStatusEvent(name, parameters, log, 20); }), number);
    EXPECT_TRUE(events->raised.empty());
  }
}

TEST(CDeviceSteps, PassesTheTextsThroughAndSurvivesAGoneSink) {
  CDevice device;
  device.Percent(Variant(10));
  std::string name = "Disk", parameters, log;
  {
    auto events = std::make_shared<RecordingDeviceEvents>();
    // The device does not keep the sink alive: once this scope ends the sink is destroyed, and the
    // call below must still be harmless.
    device.setEventSink(events);
    device.GenerateStatusEvent(name, parameters, log, 30);
    EXPECT_EQ(events->lastName, "Disk");
  }
  device.GenerateStatusEvent(name, parameters, log, 30);  // no handler left: nothing happens
}
