// Every fixture machine's description of each class, compared with its golden file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "describe.h"
#include "fixture_machine.h"
#include "hwdesc/cpuinfo.h"
#include "platform/xml/xml_safe_parse.h"

namespace hvx::hwdesc::testing {
namespace {

// machine names a fixture, component is the class code passed to describe, and file is the golden
// file's stem under expected/.
struct GoldenCase {
  const char* machine;
  int32_t component;
  const char* file;
};

// PrintTo gives gtest a readable label for a failing parameter, for example "vm 1-memory".
void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.machine << " " << c.file; }

// gtest test names allow only letters, digits and underscores. For example, "intel-desktop" and
// "0-processors" give "intel_desktop_0_processors".
std::string caseName(const ::testing::TestParamInfo<GoldenCase>& info) {
  std::string name = std::string(info.param.machine) + "_" + info.param.file;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class GoldenDescription : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenDescription, MatchesGoldenFileAndParsesAgain) {
  const GoldenCase& c = GetParam();
  FixtureMachine fixture(c.machine);
  const auto doc = describe(fixture.machine(), c.component);
  const std::string actual = xml::serialize(doc.get());
  // A class the machine lacks leaves the document without a root; anything written parses.
  if (xml::documentElement(doc.get()) != nullptr) {
    // ASSERT stops before the golden comparison, so a document that fails to parse is reported
    // once, with its text.
    ASSERT_TRUE(xml::parseText(actual)) << actual;
  }

  const std::string golden = fixture.folder() + "/expected/" + c.file + ".xml";
  const char* update = std::getenv("HVX_UPDATE_GOLDEN");
  // Only the exact value "1" turns on rewriting. Any other value, or none, leaves golden files
  // untouched.
  if (update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(fixture.folder() + "/expected");
    // The golden file is rewritten before the comparison below, so an update run passes. Binary
    // mode keeps the serialized bytes unchanged.
    std::ofstream(golden, std::ios::binary) << actual;
  }
  EXPECT_EQ(actual, readText(golden)) << "golden file " << golden;
}

// Each entry pairs a fixture machine with one class code and that class's golden file. Classes a
// machine lacks still get a case, and their golden file holds the rootless document's
// serialization.
const GoldenCase kCases[] = {
    {"intel-desktop", 0, "0-processors"}, {"intel-desktop", 1, "1-memory"},  {"intel-desktop", 2, "2-floppy"},
    {"intel-desktop", 3, "3-harddisks"},  {"intel-desktop", 4, "4-cdrom"},   {"intel-desktop", 18, "18-ide"},
    {"amd-desktop", 0, "0-processors"},   {"amd-desktop", 1, "1-memory"},    {"amd-desktop", 2, "2-floppy"},
    {"amd-desktop", 3, "3-harddisks"},    {"amd-desktop", 4, "4-cdrom"},     {"amd-desktop", 18, "18-ide"},
    {"laptop", 0, "0-processors"},        {"laptop", 1, "1-memory"},         {"laptop", 2, "2-floppy"},
    {"laptop", 3, "3-harddisks"},         {"laptop", 4, "4-cdrom"},          {"laptop", 18, "18-ide"},
    {"vm", 0, "0-processors"},            {"vm", 1, "1-memory"},             {"vm", 2, "2-floppy"},
    {"vm", 3, "3-harddisks"},             {"vm", 4, "4-cdrom"},              {"vm", 18, "18-ide"},
    {"intel-desktop", 5, "5-videocards"}, {"intel-desktop", 7, "7-keyboards"}, {"intel-desktop", 8, "8-mice"},
    {"intel-desktop", 10, "10-soundcards"}, {"intel-desktop", 12, "12-serialports"},
    {"intel-desktop", 13, "13-parallelports"}, {"intel-desktop", 15, "15-pcidevices"},
    {"intel-desktop", 16, "16-usbdevices"}, {"intel-desktop", 17, "17-systemdevices"},
    {"vm", 5, "5-videocards"},            {"vm", 7, "7-keyboards"},          {"vm", 10, "10-soundcards"},
    {"vm", 12, "12-serialports"},         {"vm", 15, "15-pcidevices"},       {"vm", 16, "16-usbdevices"},
    {"vm", 17, "17-systemdevices"},
    {"intel-desktop", 11, "11-modems"},   {"intel-desktop", 9, "9-monitors"},   {"vm", 9, "9-monitors"},
    {"intel-desktop", 6, "6-netcards"},   {"laptop", 6, "6-netcards"},       {"vm", 6, "6-netcards"},
    // Machines as users have them.
    {"hybrid-laptop", 0, "0-processors"}, {"hybrid-laptop", 3, "3-harddisks"}, {"hybrid-laptop", 5, "5-videocards"},
    {"hybrid-laptop", 6, "6-netcards"},   {"hybrid-laptop", 7, "7-keyboards"}, {"hybrid-laptop", 8, "8-mice"},
    {"hybrid-laptop", 9, "9-monitors"},   {"hybrid-laptop", 10, "10-soundcards"}, {"hybrid-laptop", 16, "16-usbdevices"},
    {"server", 0, "0-processors"},        {"server", 1, "1-memory"},          {"server", 3, "3-harddisks"},
    {"server", 4, "4-cdrom"},             {"server", 6, "6-netcards"},        {"server", 8, "8-mice"},
    {"server", 12, "12-serialports"},     {"server", 15, "15-pcidevices"},    {"server", 18, "18-ide"},
    {"gpu-desktop", 0, "0-processors"},   {"gpu-desktop", 3, "3-harddisks"},  {"gpu-desktop", 5, "5-videocards"},
    {"gpu-desktop", 9, "9-monitors"},     {"gpu-desktop", 10, "10-soundcards"}, {"gpu-desktop", 18, "18-ide"},
    {"proc-only-pci", 1, "1-memory"},     {"proc-only-pci", 15, "15-pcidevices"},
};
// caseName turns each entry into the test's name, so a failure names its machine and file.
INSTANTIATE_TEST_SUITE_P(Machines, GoldenDescription, ::testing::ValuesIn(kCases), caseName);

// What the description says of the processor must be what the kernel says of it.
class AgreesWithKernel : public ::testing::TestWithParam<const char*> {};

TEST_P(AgreesWithKernel, ProcessorFieldsMatchProcCpuinfo) {
  FixtureMachine fixture(GetParam());
  const auto doc = describe(fixture.machine(), 0);
  xmlNode* root = xml::documentElement(doc.get());
  // The kernel's view is parsed from the fixture's own tree, not from this computer.
  const auto cpuinfo = readCpuinfo(fixture.root());
  // ASSERT stops the test when the fixture has no processors, before [0] is indexed. at() throws
  // when one of the four keys is missing.
  ASSERT_FALSE(cpuinfo.empty());
  // The processor count comes from the number of parsed processor entries.
  EXPECT_EQ(textAt(root, "PROCESSORSNO"), std::to_string(cpuinfo.size()));
  EXPECT_EQ(textAt(root, "PROCESSOR/TYPE"), cpuinfo[0].at("model name"));
  EXPECT_EQ(textAt(root, "PROCESSOR/FAMILY"), cpuinfo[0].at("cpu family"));
  EXPECT_EQ(textAt(root, "PROCESSOR/MODEL"), cpuinfo[0].at("model"));
  EXPECT_EQ(textAt(root, "PROCESSOR/FEATURES/MTC"), cpuinfo[0].at("cpu cores"));
}

// All fixture machines in the golden table except proc-only-pci are checked here.
INSTANTIATE_TEST_SUITE_P(Machines, AgreesWithKernel,
                         ::testing::Values("intel-desktop", "amd-desktop", "laptop", "vm", "hybrid-laptop", "server",
                                           "gpu-desktop"));

}  // namespace
}  // namespace hvx::hwdesc::testing
