// The built library on this machine: only what must hold on any computer.
#include <cpuid.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "describe.h"
#include "platform/xml/xml_safe_parse.h"

namespace hvx::hwdesc::testing {
namespace {

namespace fs = std::filesystem;

using GetXmlDescription = int32_t (*)(xmlDocPtr*, int32_t, int32_t);
using GetInt = int32_t (*)();
using GetText = char* (*)();

class LiveLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* bin = std::getenv("HVX_BIN_DIR");
    const std::string path = std::string(bin != nullptr ? bin : ".") + "/libHalvexDisc.so";
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  static void TearDownTestSuite() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
  }
  template <typename Fn>
  static Fn symbol(const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle_, name));
  }
  void SetUp() override {
    ASSERT_NE(handle_, nullptr);
    describe_ = symbol<GetXmlDescription>("HXHW_GetXMLDescription");
    ASSERT_NE(describe_, nullptr);
  }
  xml::DocumentPtr call(int32_t component, int32_t index = 0) {
    xmlDoc* doc = nullptr;
    EXPECT_EQ(describe_(&doc, component, index), 1) << component;
    return xml::DocumentPtr(doc);
  }

  static void* handle_;
  GetXmlDescription describe_ = nullptr;
};
void* LiveLibrary::handle_ = nullptr;

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// /proc/cpuinfo's first processor and the number of processors.
std::pair<std::map<std::string, std::string>, int> cpuinfo() {
  std::istringstream in(readAll("/proc/cpuinfo"));
  std::map<std::string, std::string> first;
  int count = 0;
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    key.erase(key.find_last_not_of(" \t") + 1);
    std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
    if (key == "processor") ++count;
    if (count == 1) first[key] = value;
  }
  return {first, count};
}

TEST_F(LiveLibrary, EveryBuiltClassAnswersWithAWellFormedConsistentDescription) {
  const std::pair<const char*, const char*> counted[] = {
      {"FDD", "FDDSNO"}, {"PHYSICALDRIVE", "PHYSICALDRIVESNO"}, {"CDROM_DVD", "CDROMS_DVDSNO"}};
  for (int32_t code : {0, 1, 2, 3, 4, 18}) {
    const auto doc = call(code);
    ASSERT_NE(doc, nullptr);
    xmlNode* root = xml::documentElement(doc.get());
    if (root == nullptr) continue;   // the machine has no such device
    const auto reparsed = xml::parseText(xml::serialize(doc.get()));
    EXPECT_TRUE(reparsed) << code << ": " << reparsed.error;
    for (const auto& [item, count] : counted) {
      const auto items = children(root, item);
      if (items.empty()) continue;
      EXPECT_EQ(textAt(root, count), std::to_string(items.size())) << code;
      for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(xml::textOf(xml::firstChildElement(items[i])), std::to_string(i + 1)) << code << " " << item;
      }
    }
  }
}

// The 48-byte brand string of CPUID leaves 0x80000002-4, without its padding; "" without one.
std::string cpuidBrand() {
  unsigned maxExtended = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0x80000000u, &maxExtended, &ebx, &ecx, &edx) == 0 || maxExtended < 0x80000004u) return {};
  unsigned words[12] = {};
  for (unsigned i = 0; i < 3; ++i) {
    __get_cpuid(0x80000002u + i, &words[4 * i], &words[4 * i + 1], &words[4 * i + 2], &words[4 * i + 3]);
  }
  std::string text(reinterpret_cast<const char*>(words), sizeof words);
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

TEST_F(LiveLibrary, ProcessorAgreesWithProcCpuinfo) {
  const auto [first, count] = cpuinfo();
  const auto doc = call(0);
  xmlNode* root = xml::documentElement(doc.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(textAt(root, "PROCESSORSNO"), std::to_string(count));
  xmlNode* processor = at(root, "PROCESSOR");
  // The name is the processor's own brand string, read here with the instruction itself. The
  // kernel's "model name" is the same text on real hardware, but some virtual machines give
  // the two different texts; the kernel's is compared only where they agree.
  const std::string brand = cpuidBrand();
  if (!brand.empty()) EXPECT_EQ(textAt(processor, "TYPE"), brand);
  if (first.count("model name") && first.at("model name") == brand) {
    EXPECT_EQ(textAt(processor, "TYPE"), first.at("model name"));
  }
  EXPECT_EQ(textAt(processor, "FAMILY"), first.at("cpu family"));
  EXPECT_EQ(textAt(processor, "MODEL"), first.at("model"));
  const long speed = std::stol(textAt(processor, "SPEED"));
  EXPECT_GT(speed, 100);
  EXPECT_LT(speed, 10000);
  if (first.count("cpu cores")) {
    EXPECT_EQ(textAt(processor, "FEATURES/MTC"), first.at("cpu cores"));
    EXPECT_EQ(symbol<GetInt>("HXHW_GetNumberOfCores")(), std::stoi(first.at("cpu cores")));
  }
}

TEST_F(LiveLibrary, MemoryAgreesWithProcMeminfo) {
  std::istringstream meminfo(readAll("/proc/meminfo"));
  std::string key;
  unsigned long long kb = 0;
  meminfo >> key >> kb;
  ASSERT_EQ(key, "MemTotal:");
  const auto doc = call(1);
  EXPECT_EQ(textAt(xml::documentElement(doc.get()), "TOTALPHYSICAL"), std::to_string(kb * 1024));
}

TEST_F(LiveLibrary, DisksAndTheRootFileSystemAgreeWithSysBlock) {
  std::vector<std::string> expectedSizes;
  for (const auto& entry : fs::directory_iterator("/sys/block")) {
    const std::string name = entry.path().filename();
    if (name.rfind("sr", 0) == 0 || name.rfind("fd", 0) == 0 || !fs::exists(entry.path() / "device")) continue;
    // A reader without a card has size 0, and its description no DISKSIZE.
    const unsigned long long sectors = std::stoull(readAll(entry.path() / "size"));
    expectedSizes.push_back(sectors == 0 ? "<absent>" : std::to_string(sectors * 512));
  }
  const auto doc = call(3);
  xmlNode* root = xml::documentElement(doc.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(textAt(root, "PHYSICALDRIVESNO"), std::to_string(expectedSizes.size()));
  std::vector<std::string> sizes;
  for (xmlNode* drive : children(root, "PHYSICALDRIVE")) sizes.push_back(textAt(drive, "DISKSIZE"));
  std::sort(sizes.begin(), sizes.end());
  std::sort(expectedSizes.begin(), expectedSizes.end());
  EXPECT_EQ(sizes, expectedSizes);

  struct statvfs rootFs {};
  ASSERT_EQ(statvfs("/", &rootFs), 0);
  xmlNode* c = at(root, "LOGICALDRIVES/LOGDRV");
  if (c == nullptr) GTEST_SKIP() << "the root file system is not on a block device here";
  EXPECT_EQ(textAt(c, "NAME"), "C:\\");
  EXPECT_EQ(textAt(c, "TOTALSPACE"), std::to_string(static_cast<unsigned long long>(rootFs.f_blocks) * rootFs.f_frsize));
}

// True when the machine has a USB modem port the modem class would probe with AT commands.
bool hasAcmPorts() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/sys/class/tty", error))
    if (entry.path().filename().string().rfind("ttyACM", 0) == 0) return true;
  return false;
}

TEST_F(LiveLibrary, EveryCodeAnswersAndParsesAgain) {
  for (int32_t code = 0; code <= 19; ++code) {
    // The modem class writes AT commands to modem ports: asked only where there are none.
    if (code == 11 && hasAcmPorts()) continue;
    const auto doc = call(code, code == 19 ? 7 : 0);
    if (xml::documentElement(doc.get()) == nullptr) continue;
    const auto reparsed = xml::parseText(xml::serialize(doc.get()));
    EXPECT_TRUE(reparsed) << code << ": " << reparsed.error;
  }
}

TEST_F(LiveLibrary, PciDevicesSerialPortsAndHostsAgreeWithTheSystem) {
  std::vector<std::string> expected;
  for (const auto& entry : fs::directory_iterator("/sys/bus/pci/devices")) {
    std::string vendor = readAll(entry.path() / "vendor");
    vendor = vendor.substr(2, 4);
    for (char& c : vendor) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    expected.push_back(vendor);
  }
  const auto pci = call(15);
  std::vector<std::string> vendors;
  if (xmlNode* root = xml::documentElement(pci.get())) {
    for (xmlNode* device : children(root, "PCIDEVICE")) vendors.push_back(textAt(device, "VENDORID"));
  }
  std::sort(vendors.begin(), vendors.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(vendors, expected);

  size_t uarts = 0;
  for (const auto& entry : fs::directory_iterator("/sys/class/tty")) {
    const std::string name = entry.path().filename();
    if (name.rfind("ttyS", 0) == 0 && readAll(entry.path() / "type") != "0\n") ++uarts;
    if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) ++uarts;
  }
  const auto serial = call(12);
  xmlNode* ports = xml::documentElement(serial.get());
  EXPECT_EQ(ports == nullptr ? 0u : children(ports, "SERIALPORT").size(), uarts);

  std::ifstream hosts("/etc/hosts");
  std::vector<std::string> lines;
  for (std::string line; std::getline(hosts, line);) lines.push_back(line);
  const auto file = call(19, 7);
  std::vector<std::string> written;
  for (xmlNode* line : children(at(xml::documentElement(file.get()), "CONTENT"), "LINE")) written.push_back(xml::textOf(line));
  if (!written.empty() && written.back().empty()) written.pop_back();   // after the final line feed
  EXPECT_EQ(written, lines);
}

// The first line a command prints; nullopt when the tool is not installed.
std::optional<std::string> commandOutput(const std::string& command) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

TEST_F(LiveLibrary, NetworkHostAndUserAgreeWithTheSystemsTools) {
  const auto doc = call(6);
  xmlNode* root = xml::documentElement(doc.get());
  const auto addresses = commandOutput("ip -o -4 addr show");
  const auto routes = commandOutput("ip -4 route show default");
  if (root == nullptr || !addresses || !routes) GTEST_SKIP() << "no network adapter or no ip tool here";
  for (xmlNode* card : children(root, "NETCARD")) {
    const std::string name = textAt(card, "NAME");
    const size_t open = name.rfind('(');
    const std::string interface = open == std::string::npos ? name : name.substr(open + 1, name.size() - open - 2);
    for (xmlNode* address : children(at(card, "IPADDRLIST"), "IPADDRESS")) {
      EXPECT_NE(addresses->find(interface + "    inet " + xml::textOf(address) + "/"), std::string::npos)
          << interface << " " << xml::textOf(address) << " not in\n" << *addresses;
    }
    for (xmlNode* gateway : children(at(card, "GATEWAYLIST"), "GATEWAY")) {
      EXPECT_NE(routes->find("via " + xml::textOf(gateway) + " dev " + interface), std::string::npos) << *routes;
    }
  }
  const auto info = call(14);
  xmlNode* facts = xml::documentElement(info.get());
  if (const auto host = commandOutput("hostname")) EXPECT_EQ(textAt(facts, "COMPUTERNAME") + "\n", *host);
  if (const auto user = commandOutput("id -un")) EXPECT_EQ(textAt(facts, "USERNAME") + "\n", *user);
}

TEST_F(LiveLibrary, LastErrorAfterSuccessAndNullDocument) {
  EXPECT_EQ(describe_(nullptr, 1, 0), 0);
  const auto doc = call(1);
  EXPECT_EQ(symbol<GetInt>("HXHW_GetIntegerErrorCode")(), 0);
  for (const char* getter : {"HXHW_GetCharErrorDescription", "HXHW_GetBSTRErrorDescription"}) {
    char* text = symbol<GetText>(getter)();
    ASSERT_NE(text, nullptr) << getter;
    EXPECT_STREQ(text, "") << getter;
    std::free(text);   // the caller's to release; LeakSanitizer checks nothing else is left
  }
}

TEST_F(LiveLibrary, AppendsToTheCallersDocumentWithoutReplacingIt) {
  xmlDoc* doc = nullptr;
  ASSERT_EQ(describe_(&doc, 1, 0), 1);
  xml::DocumentPtr owned(doc);
  xmlDoc* first = doc;
  ASSERT_EQ(describe_(&doc, 3, 0), 1);
  EXPECT_EQ(doc, first);
  EXPECT_EQ(childNames(xml::documentElement(doc)).back(), "HARDDISKS");
}

}  // namespace
}  // namespace hvx::hwdesc::testing
