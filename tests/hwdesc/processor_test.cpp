// Processor identification, speed measurement and topology.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "describe.h"
#include "fixture_machine.h"
#include "hwdesc/cpu_topology.h"
#include "hwdesc/processor_identity.h"
#include "hwdesc/processor_speed.h"

namespace hvx::hwdesc::testing {
namespace {

// Checks how display family and model are built from leaf 1's EAX. For 0x00A20F10 the base family
// is 0xF, so the extended family 0x0A is added, giving 15 + 10 = 25; the model nibble 1 takes the
// extended model 2 as its high nibble, giving 0x21 = 33. At base family 5, the last two cases show
// the extended model bits are not counted.
TEST(ProcessorIdentity, DisplayFamilyAndModelAddTheExtendedFields) {
  struct Case {
    uint32_t eax;
    uint32_t family;
    uint32_t model;
    const char* what;
  };
  const Case cases[] = {
      {0x000906EA, 6, 158, "Intel Coffee Lake: extended model"},
      {0x000A0671, 6, 167, "Intel Rocket Lake server"},
      {0x00A20F10, 25, 33, "AMD Zen 3: extended family and model"},
      {0x00800F11, 23, 1, "AMD Zen 1"},
      {0x00000F29, 15, 2, "Pentium 4: family 15, no extended model"},
      {0x00100F42, 16, 4, "AMD family 10h"},
      {0x00000543, 5, 4, "Pentium MMX: extended fields ignored below family 6"},
      {0x00010543, 5, 4, "an extended model bit below family 6 does not count"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(displayFamily(c.eax), c.family) << c.what;
    EXPECT_EQ(displayModel(c.eax), c.model) << c.what;
  }
}

TEST(ProcessorIdentity, LegacyIntelNames) {
  struct Case {
    uint32_t family, model, brandIndex;
    CpuidRegisters leaf2;
    const char* name;
  };
  const CpuidRegisters none{};
  const Case cases[] = {
      {4, 1, 0, none, "Intel486(TM) DX processor"},
      {4, 8, 0, none, "IntelDX4(TM) processor"},
      {4, 9, 0, none, "Intel 486 processor"},
      {5, 2, 0, none, "Intel Pentium(R) processor"},
      {6, 7, 0, {0x01, 0, 0, 0x44}, "Intel Pentium(R) III Xeon(TM) processor"},
      {6, 7, 0, {0x01, 0, 0, 0x43}, "Intel Pentium(R) III processor"},
      {6, 5, 0, {0x400001, 0, 0, 0}, "Intel Celeron(TM) processor, model 5"},
      {6, 5, 0, {0x01, 0x45, 0, 0}, "Intel Pentium(R) II Xeon(TM) processor"},
      {6, 11, 8, none, "Genuine Intel Pentium(R) 4 processor"},
      {6, 11, 9, none, "Unknown Genuine Intel processor"},
      {15, 2, 0, none, ""},
  };
  // The same family and model get different names from leaf 2's contents (6/7 and 6/5) or from the
  // brand index (6/11 with 8 or 9). Family 15 has no legacy name, so the result is an empty
  // string.
  for (const Case& c : cases) EXPECT_EQ(legacyIntelName(c.family, c.model, c.brandIndex, c.leaf2), c.name);
}

// The fixture's brand text comes out trimmed, and when there is brand text the legacy name is left
// empty.
TEST(ProcessorIdentity, BrandTextIsTrimmedAndWinsOverTheLegacyName) {
  FixtureMachine fixture("amd-desktop");
  const ProcessorIdentity amd = identifyProcessor(fixture.cpuid());
  EXPECT_EQ(amd.brand, "AMD Ryzen 7 5800X 8-Core Processor");
  EXPECT_TRUE(amd.legacyName.empty());

  CpuidTable p3;   // a Pentium III without brand text
  // Leaf 0 reports 2 as its highest standard leaf, so leaf 2 is read too; its other registers give
  // the vendor text checked below.
  p3.set(0, 0, {2, 0x756E6547, 0x6C65746E, 0x49656E69});
  // Family 6, model 7, with a last leaf-2 register whose low byte matches the Xeon case of
  // LegacyIntelNames.
  p3.set(1, 0, {0x00000673, 0, 0, 0x0383FBFF});
  p3.set(2, 0, {0x03020101, 0, 0, 0x0C040844});
  const ProcessorIdentity old = identifyProcessor(p3);
  EXPECT_EQ(old.vendor, "GenuineIntel");
  // With no brand text, name() gives the legacy name instead.
  EXPECT_EQ(old.name(), "Intel Pentium(R) III Xeon(TM) processor");
  EXPECT_TRUE(old.brand.empty());
}

TEST(ProcessorSpeed, MeasuresWithTheFull64BitCounter) {
  FixtureMachine fixture("intel-desktop");
  const ProcessorIdentity id = identifyProcessor(fixture.cpuid());
  // The counter crosses 2^32 several times during the 300 ms and starts near 2^40.
  FakeTime time(3192, (uint64_t{1} << 40) - 5);
  // At 3192 MHz the 300 ms window spans 3192 × 300000 = 957600000 ticks, so the result is right
  // only if the readings are subtracted as full 64-bit values.
  EXPECT_EQ(measureProcessorSpeed(id, time, fixture.root()), 3192u);
  EXPECT_EQ(time.slept, 300);
  // One raise paired with one restore: the measurement leaves what it changed as it found it.
  EXPECT_EQ(time.raised, 1);
  EXPECT_EQ(time.restored, 1);
}

TEST(ProcessorSpeed, FallsBackToTheKernelsNominalSpeedThenTheBusyWait) {
  FixtureMachine fixture("intel-desktop");
  const ProcessorIdentity id = identifyProcessor(fixture.cpuid());
  FakeTime noClock(3192);
  noClock.clockWorks = false;
  // 3200 rather than the fake clock's 3192 shows the value was read from the tree, not measured.
  EXPECT_EQ(measureProcessorSpeed(id, noClock, fixture.root()), 3200u) << "cpufreq base frequency";

  FixtureMachine amd("amd-desktop");   // no cpufreq: /proc/cpuinfo's "cpu MHz"
  FakeTime amdNoClock(3800);
  amdNoClock.clockWorks = false;
  EXPECT_EQ(measureProcessorSpeed(identifyProcessor(amd.cpuid()), amdNoClock, amd.root()), 3800u);

  // With a tree that does not exist, neither kernel source can be read, so only the busy wait
  // against the fake time is left.
  platform::SysRoot empty(fixture.folder() + "/no-such-tree");
  FakeTime busyWait(1234);
  busyWait.clockWorks = false;
  // The wait ends once more than 500 ms have passed, so it overshoots by a tick.
  EXPECT_NEAR(measureProcessorSpeed(id, busyWait, empty), 1234, 3) << "the 500 ms busy wait";
  // The restore still happens once on the busy-wait path.
  EXPECT_EQ(busyWait.restored, 1);
}

TEST(ProcessorSpeed, OtherVendorsGiveTheNominalSpeedWithoutMeasuring) {
  FixtureMachine fixture("intel-desktop");
  ProcessorIdentity id = identifyProcessor(fixture.cpuid());
  // Changing only the vendor skips measuring: nothing sleeps, and the speed is the tree's 3200.
  id.vendor = "CentaurHauls";
  FakeTime time(9999);
  EXPECT_EQ(measureProcessorSpeed(id, time, fixture.root()), 3200u);
  EXPECT_EQ(time.slept, 0);
}

TEST(CpuTopology, ParsesKernelCpuLists) {
  struct Case {
    const char* text;
    std::optional<std::vector<int>> cpus;
  };
  const Case cases[] = {
      {"0-3\n", std::vector<int>{0, 1, 2, 3}},
      {"0,2-3,7", std::vector<int>{0, 2, 3, 7}},
      {"5", std::vector<int>{5}},
      {"", std::vector<int>{}},
      {"3-1", std::nullopt},
      {"0-x", std::nullopt},
      {"-1", std::nullopt},
      {"0-99999999", std::nullopt},
  };
  // Ranges are inclusive and comma separated, a trailing newline is allowed and empty text is an
  // empty list; a descending range, a non-digit, a leading minus or an oversized range makes the
  // whole list fail.
  for (const Case& c : cases) EXPECT_EQ(parseCpuList(c.text), c.cpus) << c.text;
}

// HT, MC, MP, MTC and HTC of each fixture, counted without pinning any thread.
TEST(CpuTopology, CountsPackagesCoresAndThreadsOfEveryVendor) {
  // Each field holds the exact text expected in the document. coresExport is what numberOfCores
  // returns for the same tree.
  struct Case {
    const char* machine;
    const char* ht;
    const char* mc;
    const char* mp;
    const char* mtc;
    const char* htc;
    int32_t coresExport;
  };
  const Case cases[] = {
      {"intel-desktop", "Yes (Enabled)", "Yes", "No", "6", "2", 6},
      {"amd-desktop", "Yes (Disabled)", "Yes", "No", "8", "1", 8},
      {"laptop", "Yes (Enabled)", "Yes", "No", "4", "2", 4},
      {"vm", "No", "Yes", "Yes", "4", "1", 4},
  };
  for (const Case& c : cases) {
    FixtureMachine fixture(c.machine);
    const auto doc = describe(fixture.machine(), 0);
    xmlNode* features = at(xml::documentElement(doc.get()), "PROCESSOR/FEATURES");
    EXPECT_EQ(textAt(features, "HT"), c.ht) << c.machine;
    EXPECT_EQ(textAt(features, "MC"), c.mc) << c.machine;
    EXPECT_EQ(textAt(features, "MP"), c.mp) << c.machine;
    EXPECT_EQ(textAt(features, "MTC"), c.mtc) << c.machine;
    EXPECT_EQ(textAt(features, "HTC"), c.htc) << c.machine;
    DescriptionLastError error;
    // numberOfCores reads only the tree, so it agrees with MTC without going through describe.
    EXPECT_EQ(numberOfCores(fixture.root(), error), c.coresExport) << c.machine;
  }
}

TEST(CpuTopology, ASingleCoreWithoutHyperThreading) {
  const std::string dir = ::testing::TempDir() + "/hwdesc-single-core";
  // Clearing leftovers first keeps files from an earlier run from changing the counts.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/sys/devices/system/cpu/cpu0/topology");
  std::filesystem::create_directories(dir + "/sys/devices/system/cpu/smt");
  std::filesystem::create_directories(dir + "/proc");
  std::ofstream(dir + "/sys/devices/system/cpu/online") << "0\n";
  // One online CPU and smt/control reading notsupported give one thread on one core of one
  // package.
  std::ofstream(dir + "/sys/devices/system/cpu/smt/control") << "notsupported\n";
  std::ofstream(dir + "/sys/devices/system/cpu/cpu0/topology/physical_package_id") << "0\n";
  std::ofstream(dir + "/sys/devices/system/cpu/cpu0/topology/core_id") << "0\n";
  FixtureMachine fixture("vm");
  platform::SysRoot root(dir);
  // Only the file tree differs from the vm fixture; CPUID, time and probe are the fixture's, so
  // the counts below come from the tree.
  Machine machine{root, fixture.cpuid(), fixture.time(), fixture.probe()};
  const auto doc = describe(machine, 0);
  xmlNode* features = at(xml::documentElement(doc.get()), "PROCESSOR/FEATURES");
  for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{
           {"HT", "No"}, {"MC", "No"}, {"MP", "No"}, {"MTC", "1"}, {"HTC", "1"}}) {
    EXPECT_EQ(textAt(features, name), text) << name;
  }
}

TEST(CpuTopology, WithoutKernelCountsTheCountFieldsAreLeftOut) {
  const std::string dir = ::testing::TempDir() + "/hwdesc-no-topology";
  std::filesystem::create_directories(dir + "/sys/devices/system/cpu");
  std::filesystem::create_directories(dir + "/proc");
  // Only the online list exists, with no topology folders, so the processor count can still be
  // given as 2.
  std::ofstream(dir + "/sys/devices/system/cpu/online") << "0-1\n";
  FixtureMachine fixture("laptop");
  platform::SysRoot bare(dir);
  Machine machine{bare, fixture.cpuid(), fixture.time(), fixture.probe()};
  const auto doc = describe(machine, 0);
  xmlNode* root = xml::documentElement(doc.get());
  EXPECT_EQ(textAt(root, "PROCESSORSNO"), "2");
  xmlNode* features = at(root, "PROCESSOR/FEATURES");
  ASSERT_NE(features, nullptr);
  // The count fields are left out rather than guessed, while CPUID features such as SSE2 are still
  // reported.
  for (const char* name : {"HT", "MC", "MP", "MTC", "HTC"}) EXPECT_EQ(at(features, name), nullptr) << name;
  EXPECT_EQ(textAt(features, "SSE2"), "Yes");
  DescriptionLastError error;
  // With no topology, numberOfCores answers 1 rather than failing.
  EXPECT_EQ(numberOfCores(bare, error), 1);
}

// A wrong or missing HVX_SYSROOT: every call fails with the reason instead of describing a
// machine of one core at "- 0 MHz".
TEST(SystemTree, AMissingTreeFailsEveryCallWithItsReason) {
  const std::string dir = ::testing::TempDir() + "/hwdesc-missing-tree";
  std::filesystem::remove_all(dir);
  FixtureMachine fixture("vm");
  // The first pass has no folder at all; the second has sys/ but no proc/, and the expected text
  // changes with it.
  for (const bool exists : {false, true}) {
    if (exists) std::filesystem::create_directories(dir + "/sys");   // a tree without proc/
    platform::SysRoot root(dir);
    Machine machine{root, fixture.cpuid(), fixture.time(), fixture.probe()};
    LibxmlRuntime runtime;
    DescriptionError expectedCode = XMLDESC_ERR_NO_SYSTEM_TREE;
    const std::string expectedText = "The system folder \"" + dir + "\" (HVX_SYSROOT) " +
                                     (exists ? "has no proc folder" : "does not exist");
    // Every component asked for fails the same way, with the same code and text.
    for (int32_t component : {0, 1, 4, 18}) {
      DescriptionLastError error;
      xmlDoc* doc = nullptr;
      // A return of 0 is failure, and the output document stays null.
      EXPECT_EQ(getXmlDescription(&doc, component, 0, machine, runtime, error), 0) << component;
      EXPECT_EQ(doc, nullptr);
      EXPECT_EQ(error.code(), expectedCode);
      EXPECT_EQ(error.description(), expectedText);
    }
    DescriptionLastError error;
    // Here numberOfCores returns 0 with the reason set, unlike the bare tree above, which returned
    // 1.
    EXPECT_EQ(numberOfCores(root, error), 0);
    EXPECT_EQ(error.description(), expectedText);
  }
  std::filesystem::remove_all(dir);
}

TEST(ProcessorDescription, WithoutCpuidTheKernelsRecordDescribesEachProcessor) {
  FixtureMachine fixture("vm");
  // A table parsed from "nocpuid" stands for a machine whose CPUID cannot be read, so every field
  // below comes from the kernel's record.
  CpuidTable none = *CpuidTable::parse("nocpuid\n");
  Machine machine{fixture.root(), none, fixture.time(), fixture.probe()};
  const auto doc = describe(machine, 0);
  xmlNode* root = xml::documentElement(doc.get());
  EXPECT_EQ(childNames(root).front(), "PROCESSORSNO");
  const auto processors = children(root, "PROCESSOR");
  // IDs count from 1, so the eighth processor has ID 8.
  ASSERT_EQ(processors.size(), 8u);
  EXPECT_EQ(textAt(processors[7], "ID"), "8");
  // Only four elements are given; without CPUID there is no FEATURES element.
  EXPECT_EQ(childNames(processors[0]), (std::vector<std::string>{"ID", "TYPE", "IDENTIFIER", "SPEED"}));
  EXPECT_EQ(textAt(processors[0], "TYPE"), "Intel(R) Xeon(R) Processor");
  EXPECT_EQ(textAt(processors[0], "IDENTIFIER"), "x86 Family 6 Model 167 Stepping 1");
  EXPECT_EQ(textAt(processors[0], "SPEED"), "2599 Mhz");

  // The third argument asks for one processor by its ID, and only that processor is described.
  const auto third = describe(machine, 0 + 0, 3);
  EXPECT_EQ(textAt(xml::documentElement(third.get()), "ID"), "3");
}

}  // namespace
}  // namespace hvx::hwdesc::testing
