// The built library on this machine: only what must hold on any computer.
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
#include "tests/support/cpu_brand.h"
#include "tests/support/one_state.h"

namespace hvx::hwdesc::testing {
namespace {

namespace fs = std::filesystem;
using testsupport::kMachineKeptChanging;
using testsupport::readOneState;

using GetXmlDescription = int32_t (*)(xmlDocPtr*, int32_t, int32_t);
using GetInt = int32_t (*)();
using GetText = char* (*)();

class LiveLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* bin = std::getenv("HVX_BIN_DIR");
    // The library's folder comes from HVX_BIN_DIR, or the working directory when that variable is
    // unset, so the tests load the build they are pointed at.
    const std::string path = std::string(bin != nullptr ? bin : ".") + "/libHalvexDisc.so";
    // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here and not
    // inside a later test. RTLD_LOCAL keeps the library's symbols out of the global namespace.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // When the load fails, handle_ stays null and the ASSERT in SetUp fails each test with its own
    // message.
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  static void TearDownTestSuite() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
  }
  template <typename Fn>
  static Fn symbol(const char* name) {
    // dlsym returns null when the export is absent. SetUp checks this only for the describe entry
    // point.
    return reinterpret_cast<Fn>(dlsym(handle_, name));
  }
  void SetUp() override {
    ASSERT_NE(handle_, nullptr);
    describe_ = symbol<GetXmlDescription>("HXHW_GetXMLDescription");
    ASSERT_NE(describe_, nullptr);
  }
  xml::DocumentPtr call(int32_t component, int32_t index = 0) {
    xmlDoc* doc = nullptr;
    // A return of 1 is success. EXPECT, not ASSERT, so the caller still gets whatever document was
    // written and can inspect it.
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

// What /proc/cpuinfo says that holds still: the number of processors and the first one's
// identity (not its clock, which changes from moment to moment).
struct CpuInfo {
  std::map<std::string, std::string> first;   // cpu family, model, model name, cpu cores
  int count = 0;
  // The defaulted == compares both fields, so two readings are equal only when the processor count
  // and every stored identity value match.
  bool operator==(const CpuInfo&) const = default;
};

CpuInfo cpuinfo() {
  std::istringstream in(readAll("/proc/cpuinfo"));
  CpuInfo info;
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    // Keys are padded with tabs before the colon. For example, "model name\t: X" becomes "model
    // name". A key of only blanks gives npos + 1 == 0 and is erased whole.
    key.erase(key.find_last_not_of(" \t") + 1);
    // The value starts after ": ". A line that ends at its colon, such as "power management:",
    // yields "".
    std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
    if (key == "processor") ++info.count;
    const bool identity = key == "cpu family" || key == "model" || key == "model name" || key == "cpu cores";
    // count turns 1 at the first "processor" line and 2 at the next. So only the first processor's
    // keys are kept, and keys before any "processor" line are ignored.
    if (info.count == 1 && identity) info.first[key] = value;
  }
  return info;
}

TEST_F(LiveLibrary, EveryBuiltClassAnswersWithAWellFormedConsistentDescription) {
  const std::pair<const char*, const char*> counted[] = {
      {"FDD", "FDDSNO"}, {"PHYSICALDRIVE", "PHYSICALDRIVESNO"}, {"CDROM_DVD", "CDROMS_DVDSNO"}};
  // For each class, the answer must parse again after serialization. Each of the listed item kinds
  // it contains must also match its count element.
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
      // For example, three PHYSICALDRIVE children need PHYSICALDRIVESNO to read "3".
      EXPECT_EQ(textAt(root, count), std::to_string(items.size())) << code;
      for (size_t i = 0; i < items.size(); ++i) {
        // Items are numbered from 1 in their first child element, so the third item's first child
        // must read "3".
        EXPECT_EQ(xml::textOf(xml::firstChildElement(items[i])), std::to_string(i + 1)) << code << " " << item;
      }
    }
  }
}

TEST_F(LiveLibrary, ProcessorAgreesWithProcCpuinfo) {
  // The library's answer is paired with /proc/cpuinfo read alongside it. An empty result means no
  // steady pairing was caught, and the test skips instead of failing.
  const auto state = readOneState([&] { return call(0); }, cpuinfo);
  if (!state) GTEST_SKIP() << kMachineKeptChanging;
  const auto& [first, count] = state->other;
  xmlNode* root = xml::documentElement(state->program.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(textAt(root, "PROCESSORSNO"), std::to_string(count));
  xmlNode* processor = at(root, "PROCESSOR");
  // The name is the processor's own brand string; /proc/cpuinfo's "model name" is compared only
  // where the two agree (inside some virtual machines the kernel is told another name).
  const std::string brand = testsupport::cpuBrandString();
  // The brand check runs only where a brand string could be read.
  if (!brand.empty()) {
    EXPECT_EQ(textAt(processor, "TYPE"), brand);
  }
  if (first.count("model name") && first.at("model name") == brand) {
    EXPECT_EQ(textAt(processor, "TYPE"), first.at("model name"));
  }
  EXPECT_EQ(textAt(processor, "FAMILY"), first.at("cpu family"));
  EXPECT_EQ(textAt(processor, "MODEL"), first.at("model"));
  // stol throws on non-numeric text. The wide bounds allow for a clock that changes between
  // readings.
  const long speed = std::stol(textAt(processor, "SPEED"));
  EXPECT_GT(speed, 100);
  EXPECT_LT(speed, 10000);
  if (first.count("cpu cores")) {
    EXPECT_EQ(textAt(processor, "FEATURES/MTC"), first.at("cpu cores"));
    // The separate core-count export must agree with the description's MTC and with the kernel.
    EXPECT_EQ(symbol<GetInt>("HXHW_GetNumberOfCores")(), std::stoi(first.at("cpu cores")));
  }
}

// /proc/meminfo's first line: "MemTotal: <kB> kB" (memory can be plugged in and out).
std::string memTotalLine() {
  std::istringstream meminfo(readAll("/proc/meminfo"));
  std::string line;
  std::getline(meminfo, line);
  return line;
}

TEST_F(LiveLibrary, MemoryAgreesWithProcMeminfo) {
  const auto state = readOneState([&] { return call(1); }, memTotalLine);
  if (!state) GTEST_SKIP() << kMachineKeptChanging;
  std::istringstream meminfo(state->other);
  std::string key;
  unsigned long long kb = 0;
  meminfo >> key >> kb;
  ASSERT_EQ(key, "MemTotal:");
  // MemTotal is in kB, and the description gives bytes. For example, 16384 kB must appear as
  // "16777216".
  EXPECT_EQ(textAt(xml::documentElement(state->program.get()), "TOTALPHYSICAL"), std::to_string(kb * 1024));
}

// The disks /sys/block lists, by size in bytes, sorted, and the root file system's size: disks
// come and go (a card put in a reader, a stick plugged in), a file system can grow.
struct BlockFacts {
  std::vector<std::string> diskSizes;
  std::string rootSize;
  bool operator==(const BlockFacts&) const = default;
};

BlockFacts blockFacts() {
  BlockFacts facts;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/sys/block", error)) {
    const std::string name = entry.path().filename();
    // Optical (sr*) and floppy (fd*) entries belong to other classes. Entries without a device
    // link, such as loop and ram devices, are skipped.
    if (name.rfind("sr", 0) == 0 || name.rfind("fd", 0) == 0 || !fs::exists(entry.path() / "device")) continue;
    // A reader without a card has size 0, and its description no DISKSIZE.
    const std::string size = readAll(entry.path() / "size");
    // stoull reads the leading digits and ignores the trailing line feed.
    const unsigned long long sectors = size.empty() ? 0 : std::stoull(size);
    // "<gone>" marks a disk that vanished between listing and reading. Sizes are in 512-byte
    // sectors, so 1000 sectors become "512000".
    facts.diskSizes.push_back(size.empty() ? "<gone>" : sectors == 0 ? "<absent>" : std::to_string(sectors * 512));
  }
  // Sorting makes the list independent of directory order. The XML sizes are sorted the same way
  // at 198.
  std::sort(facts.diskSizes.begin(), facts.diskSizes.end());
  struct statvfs rootFs {};
  // The total size is the block count times the fragment size. For example, 1000 blocks of 4096
  // bytes give "4096000". It stays empty when statvfs fails.
  if (statvfs("/", &rootFs) == 0) facts.rootSize = std::to_string(static_cast<unsigned long long>(rootFs.f_blocks) * rootFs.f_frsize);
  return facts;
}

TEST_F(LiveLibrary, DisksAndTheRootFileSystemAgreeWithSysBlock) {
  const auto state = readOneState([&] { return call(3); }, blockFacts);
  if (!state) GTEST_SKIP() << kMachineKeptChanging;
  const BlockFacts& expected = state->other;
  xmlNode* root = xml::documentElement(state->program.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(textAt(root, "PHYSICALDRIVESNO"), std::to_string(expected.diskSizes.size()));
  std::vector<std::string> sizes;
  for (xmlNode* drive : children(root, "PHYSICALDRIVE")) sizes.push_back(textAt(drive, "DISKSIZE"));
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, expected.diskSizes);

  ASSERT_FALSE(expected.rootSize.empty()) << "statvfs(\"/\") failed";
  xmlNode* c = at(root, "LOGICALDRIVES/LOGDRV");
  // A missing LOGDRV skips the test instead of failing it.
  if (c == nullptr) GTEST_SKIP() << "the root file system is not on a block device here";
  EXPECT_EQ(textAt(c, "NAME"), "C:\\");
  EXPECT_EQ(textAt(c, "TOTALSPACE"), expected.rootSize);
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
    // Code 19 is asked with index 7, the same pairing the hosts check below reads back as
    // /etc/hosts lines.
    const auto doc = call(code, code == 19 ? 7 : 0);
    // A document without a root means the class found nothing, and there is nothing to re-parse.
    if (xml::documentElement(doc.get()) == nullptr) continue;
    const auto reparsed = xml::parseText(xml::serialize(doc.get()));
    EXPECT_TRUE(reparsed) << code << ": " << reparsed.error;
  }
}

// The PCI functions' vendors as /sys lists them, sorted (a device can be hot-plugged).
std::vector<std::string> pciVendors() {
  std::vector<std::string> vendors;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/sys/bus/pci/devices", error)) {
    std::string vendor = readAll(entry.path() / "vendor");
    // sysfs gives text like "0xabcd\n". Characters 2 to 5 give "abcd", uppercased to "ABCD" below.
    // Anything shorter than six characters means the device went away.
    vendor = vendor.size() >= 6 ? vendor.substr(2, 4) : "<gone>";
    for (char& c : vendor) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    vendors.push_back(vendor);
  }
  std::sort(vendors.begin(), vendors.end());
  return vendors;
}

// The serial ports /sys lists: UARTs that are there, USB serial adapters and modems.
size_t serialPorts() {
  size_t uarts = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/sys/class/tty", error)) {
    const std::string name = entry.path().filename();
    // A ttyS entry whose type reads "0" has no UART behind it and is not counted.
    if (name.rfind("ttyS", 0) == 0 && readAll(entry.path() / "type") != "0\n") ++uarts;
    // USB serial adapters and modems are counted without a type check.
    if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) ++uarts;
  }
  return uarts;
}

std::vector<std::string> hostsLines() {
  std::ifstream hosts("/etc/hosts");
  std::vector<std::string> lines;
  for (std::string line; std::getline(hosts, line);) lines.push_back(line);
  return lines;
}

TEST_F(LiveLibrary, PciDevicesSerialPortsAndHostsAgreeWithTheSystem) {
  const auto pci = readOneState([&] { return call(15); }, pciVendors);
  if (!pci) GTEST_SKIP() << kMachineKeptChanging;
  std::vector<std::string> vendors;
  // With no root, the vendor list stays empty and must then match an empty /sys list.
  if (xmlNode* root = xml::documentElement(pci->program.get())) {
    for (xmlNode* device : children(root, "PCIDEVICE")) vendors.push_back(textAt(device, "VENDORID"));
  }
  std::sort(vendors.begin(), vendors.end());
  EXPECT_EQ(vendors, pci->other);

  const auto serial = readOneState([&] { return call(12); }, serialPorts);
  if (!serial) GTEST_SKIP() << kMachineKeptChanging;
  xmlNode* ports = xml::documentElement(serial->program.get());
  // A document without a root counts as zero serial ports.
  EXPECT_EQ(ports == nullptr ? 0u : children(ports, "SERIALPORT").size(), serial->other);

  const auto hosts = readOneState([&] { return call(19, 7); }, hostsLines);
  if (!hosts) GTEST_SKIP() << kMachineKeptChanging;
  std::vector<std::string> written;
  for (xmlNode* line : children(at(xml::documentElement(hosts->program.get()), "CONTENT"), "LINE")) {
    written.push_back(xml::textOf(line));
  }
  // The library writes one more, empty LINE after the last line feed, while getline does not
  // produce that empty line.
  if (!written.empty() && written.back().empty()) written.pop_back();   // after the final line feed
  EXPECT_EQ(written, hosts->other);
}

// The first line a command prints; nullopt when the tool is not installed.
std::optional<std::string> commandOutput(const std::string& command) {
  // Error output is discarded, so only the tool's standard output is compared.
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  // A missing tool makes the shell exit non-zero, so pclose's status gives nullopt then, as for
  // any other failure.
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

// What ip says of the addresses and the default routes (an address can be renewed, an
// interface come and go, at any moment).
std::pair<std::optional<std::string>, std::optional<std::string>> ipView() {
  return {commandOutput("ip -o -4 addr show"), commandOutput("ip -4 route show default")};
}

std::pair<std::optional<std::string>, std::optional<std::string>> hostAndUser() {
  return {commandOutput("hostname"), commandOutput("id -un")};
}

TEST_F(LiveLibrary, NetworkHostAndUserAgreeWithTheSystemsTools) {
  // A missing ip is a failure, not a skip, because the set-up is expected to install it.
  if (std::system("command -v ip >/dev/null 2>&1") != 0)
    GTEST_FAIL() << "ip is missing: ./test.sh's set-up installs it with the package iproute2 (scripts/packages.txt)";
  const auto state = readOneState([&] { return call(6); }, ipView);
  if (!state) GTEST_SKIP() << kMachineKeptChanging;
  xmlNode* root = xml::documentElement(state->program.get());
  const auto& [addresses, routes] = state->other;
  if (root == nullptr || !addresses || !routes) GTEST_SKIP() << "no network adapter here, or ip could not list one";
  for (xmlNode* card : children(root, "NETCARD")) {
    const std::string name = textAt(card, "NAME");
    const size_t open = name.rfind('(');
    // The interface is the text between the last parentheses. For example, "Adapter (eth0)" has
    // '(' at 8 and size 14, so substr(9, 4) gives "eth0". A name without '(' is used whole.
    const std::string interface = open == std::string::npos ? name : name.substr(open + 1, name.size() - open - 2);
    for (xmlNode* address : children(at(card, "IPADDRLIST"), "IPADDRESS")) {
      EXPECT_NE(addresses->find(interface + "    inet " + xml::textOf(address) + "/"), std::string::npos)
          << interface << " " << xml::textOf(address) << " not in\n" << *addresses;
    }
    for (xmlNode* gateway : children(at(card, "GATEWAYLIST"), "GATEWAY")) {
      // Each gateway must appear as a default route through the same interface.
      EXPECT_NE(routes->find("via " + xml::textOf(gateway) + " dev " + interface), std::string::npos) << *routes;
    }
  }
  const auto info = readOneState([&] { return call(14); }, hostAndUser);
  if (!info) GTEST_SKIP() << kMachineKeptChanging;
  xmlNode* facts = xml::documentElement(info->program.get());
  const auto& [host, user] = info->other;
  // The tools' output ends with a line feed, so one is added to the library's text before
  // comparing.
  if (host) EXPECT_EQ(textAt(facts, "COMPUTERNAME") + "\n", *host);
  if (user) EXPECT_EQ(textAt(facts, "USERNAME") + "\n", *user);
}

TEST_F(LiveLibrary, LastErrorAfterSuccessAndNullDocument) {
  // A null document pointer is refused with 0.
  EXPECT_EQ(describe_(nullptr, 1, 0), 0);
  const auto doc = call(1);
  // After the successful call just before, the error code must be 0.
  EXPECT_EQ(symbol<GetInt>("HXHW_GetIntegerErrorCode")(), 0);
  for (const char* getter : {"HXHW_GetCharErrorDescription", "HXHW_GetBSTRErrorDescription"}) {
    // Each getter returns an empty string in memory the caller releases with free.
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
  // The second call is given the document the first call filled.
  ASSERT_EQ(describe_(&doc, 3, 0), 1);
  // The pointer is unchanged: the existing document is appended to, not replaced.
  EXPECT_EQ(doc, first);
  // The disk class's element comes after the memory class's.
  EXPECT_EQ(childNames(xml::documentElement(doc)).back(), "HARDDISKS");
}

}  // namespace
}  // namespace hvx::hwdesc::testing
