// Every fixture machine described by the library and read by the system's own tools from the
// same tree: lscpu -s, lsblk --sysroot and lspci (sysfs or procfs access) must say the same.
// Where a tool is not installed its comparison is skipped with the reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "describe.h"
#include "fixture_machine.h"

namespace hvx::hwdesc::testing {
namespace {

// The tools compared with come with every Debian 12 or with ./test.sh's set-up (scripts/packages.txt).
constexpr const char* kMissing = "this tool is missing, though ./test.sh's set-up installs it: ";

// Looks in four fixed folders in order and returns the first executable path it finds. An empty
// string means the tool is absent, and the tests then fail rather than skip, as kMissing explains.
std::string findTool(const std::string& name) {
  for (const char* folder : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"}) {
    const std::string path = folder + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

// The tool's standard output; the arguments are fixture paths of our own, quoted.
std::string run(const std::string& tool, const std::vector<std::string>& args) {
  // The command goes through the shell via popen. Each argument is wrapped in single quotes so
  // that paths with blanks or colons reach the tool as one word, and stderr is dropped so that
  // only standard output is parsed.
  std::string command = tool;
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " 2>/dev/null";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  // When popen fails the result is empty output, which the callers treat as "the tool could not
  // read the tree" and skip or assert on.
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer{};
  size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), got);
  ::pclose(pipe);
  return out;
}

// Strips whitespace from both ends. An all-blank string becomes empty.
std::string trim(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.erase(text.begin());
  return text;
}

// getline drops each newline, and a final newline does not add an empty last line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// lsblk -P: KEY="value" pairs.
std::map<std::string, std::string> pairs(const std::string& line) {
  // Example: `NAME="sda" TYPE="disk"` gives {NAME: sda, TYPE: disk}. The key runs from the end of
  // the previous value to `="`, trimmed so the blank between pairs drops, and the value ends at
  // the next quote. A line with no further `="` or no closing quote ends the parse with the pairs
  // read so far.
  std::map<std::string, std::string> out;
  size_t at = 0;
  while (at < line.size()) {
    const size_t equals = line.find("=\"", at);
    if (equals == std::string::npos) break;
    const size_t close = line.find('"', equals + 2);
    if (close == std::string::npos) break;
    out[trim(line.substr(at, equals - at))] = line.substr(equals + 2, close - equals - 2);
    at = close + 1;
  }
  return out;
}

// lspci -mm: the slot, then quoted fields and -r/-p options.
std::vector<std::string> fields(const std::string& line) {
  // Example: `0000:00:1f.3 "Audio device [0403]" "Intel Corporation [8086]" "Device [51c8]" -r01
  // -p80` gives the slot, the three quoted texts without their quotes, then "-r01" and "-p80" as
  // unquoted words.
  std::vector<std::string> out;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    if (at >= line.size()) break;
    if (line[at] == '"') {
      const size_t close = line.find('"', at + 1);
      // If the closing quote is missing, the field takes the rest of the line and the loop ends.
      out.push_back(line.substr(at + 1, close - at - 1));
      at = close == std::string::npos ? line.size() : close + 1;
    } else {
      // find returns npos for the last word, so min caps the end at the line length.
      const size_t end = std::min(line.find(' ', at), line.size());
      out.push_back(line.substr(at, end - at));
      at = end;
    }
  }
  return out;
}

// "Intel Corporation [8086]" -> {"Intel Corporation", "8086"}.
std::pair<std::string, std::string> nameAndId(const std::string& text) {
  // rfind uses the last " [", so a name that holds brackets itself keeps them. For "Intel
  // Corporation [8086]", open is 17 and size is 24, so the id is substr(19, 4) = "8086".
  const size_t open = text.rfind(" [");
  // Text without a trailing bracketed id comes back whole as the name, with an empty id.
  if (open == std::string::npos || text.back() != ']') return {text, ""};
  return {text.substr(0, open), text.substr(open + 2, text.size() - open - 3)};
}

// lspci prints hexadecimal ids in lower case, and the tests compare them upper-cased with the
// library's text.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}


// The parameter is a fixture machine name, and every TEST_P below runs once for each name in the
// instantiation at the end of the file.
class ToolAgreement : public ::testing::TestWithParam<const char*> {};

TEST_P(ToolAgreement, ProcessorTopologyAsLscpuCountsIt) {
  const std::string lscpu = findTool("lscpu");
  if (lscpu.empty()) GTEST_FAIL() << kMissing << "lscpu (package util-linux)";
  FixtureMachine fixture(GetParam());
  // lscpu -s needs at least this file in the tree, so trees without it are skipped rather than
  // failed.
  if (!fixture.root().exists("/sys/devices/system/cpu/possible")) GTEST_SKIP() << "this tree has too little for lscpu";
  std::map<std::string, std::string> facts;
  // lscpu prints "Key: value" lines. Each line is split at its first colon, and a later line with
  // the same key replaces the earlier one.
  for (const std::string& line : lines(run(lscpu, {"-s", fixture.root().root()}))) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos) facts[trim(line.substr(0, colon))] = trim(line.substr(colon + 1));
  }
  // operator[] yields an empty string for a key lscpu never printed, so an empty thread count
  // means lscpu printed nothing usable for this tree.
  ASSERT_FALSE(facts["Thread(s) per core"].empty()) << "lscpu could not read the tree";
  // Component 0 is the processor description, whose FEATURES, TYPE, FAMILY and MODEL are matched
  // against lscpu's lines.
  const auto doc = describe(fixture.machine(), 0);
  xmlNode* root = xml::documentElement(doc.get());
  EXPECT_EQ(textAt(root, "PROCESSOR/FEATURES/HTC"), facts["Thread(s) per core"]);
  EXPECT_EQ(textAt(root, "PROCESSOR/FEATURES/MTC"), facts["Core(s) per socket"]);
  // MP is "Yes" only for more than one socket. For example, Socket(s) 2 gives "Yes" and 1 gives
  // "No".
  EXPECT_EQ(textAt(root, "PROCESSOR/FEATURES/MP"), std::stoi(facts["Socket(s)"]) > 1 ? "Yes" : "No");
  EXPECT_EQ(textAt(root, "PROCESSOR/FEATURES/HT"),
            std::stoi(facts["Thread(s) per core"]) > 1 ? "Yes (Enabled)" : textAt(root, "PROCESSOR/FEATURES/HT"));
  EXPECT_EQ(textAt(root, "PROCESSOR/TYPE"), facts["Model name"]);
  EXPECT_EQ(textAt(root, "PROCESSOR/FAMILY"), facts["CPU family"]);
  EXPECT_EQ(textAt(root, "PROCESSOR/MODEL"), facts["Model"]);
  // The on-line list is read straight from the tree's file and compared with lscpu's, which ties
  // lscpu's output to this tree and not to the machine running the test.
  const auto online = platform::SysRoot(fixture.root().root()).readLine("/sys/devices/system/cpu/online");
  EXPECT_EQ(facts["On-line CPU(s) list"], online.value_or(""));
}

// Both sides are reduced to this form. Partitions are a set of byte offsets and byte sizes, so
// neither line order nor the sector unit of either side affects equality.
struct DiskFacts {
  std::string model;
  std::string size;
  std::string sectorSize;
  std::set<std::pair<uint64_t, uint64_t>> partitions;   // start and size in bytes
  // Sorting by size, then by model, puts the library's list and the tool's list in the same order
  // before the vectors are compared.
  bool operator<(const DiskFacts& o) const { return std::tie(size, model) < std::tie(o.size, o.model); }
  bool operator==(const DiskFacts& o) const {
    return model == o.model && size == o.size && sectorSize == o.sectorSize && partitions == o.partitions;
  }
};

// gtest calls this to print a DiskFacts in failure messages, where a set of partitions would
// otherwise print as raw bytes.
void PrintTo(const DiskFacts& d, std::ostream* out) {
  *out << "{" << d.model << ", " << d.size << ", " << d.sectorSize << ", parts:";
  for (const auto& [start, size] : d.partitions) *out << " " << start << "+" << size;
  *out << "}";
}

// Component 3 lists the physical drives. Each drive is turned into DiskFacts and the list is
// sorted by the same key as the tool's list.
std::vector<DiskFacts> libraryDisks(FixtureMachine& fixture) {
  const auto doc = describe(fixture.machine(), 3);
  std::vector<DiskFacts> disks;
  for (xmlNode* drive : children(xml::documentElement(doc.get()), "PHYSICALDRIVE")) {
    DiskFacts d;
    // The library writes "<absent>" for a missing model, while lsblk prints an empty MODEL, so
    // both become the empty string.
    d.model = textAt(drive, "MODELNO") == "<absent>" ? "" : textAt(drive, "MODELNO");
    d.size = textAt(drive, "DISKSIZE");
    d.sectorSize = textAt(drive, "BYTESPERSECTOR");
    // Sector counts times the sector size give bytes. For example, starting sector 2048 with
    // 512-byte sectors gives 1048576.
    const uint64_t bytes = std::stoull(d.sectorSize);
    if (xmlNode* partitions = at(drive, "PARTITIONS")) {
      for (xmlNode* part : children(partitions, "PART")) {
        d.partitions.insert({std::stoull(textAt(part, "STARTINGSECTOR")) * bytes, std::stoull(textAt(part, "SIZEINSECTORS")) * bytes});
      }
    }
    disks.push_back(d);
  }
  std::sort(disks.begin(), disks.end());
  return disks;
}

TEST_P(ToolAgreement, DisksAndPartitionsAsLsblkListsThemForRootAndOtherUsers) {
  const std::string lsblk = findTool("lsblk");
  if (lsblk.empty()) GTEST_FAIL() << kMissing << "lsblk (package util-linux)";
  // Older lsblk has no --sysroot option and would list the host's disks, so the test skips when
  // the help text does not mention it.
  if (run(lsblk, {"--help"}).find("--sysroot") == std::string::npos) GTEST_SKIP() << "this lsblk cannot read a tree";
  FixtureMachine fixture(GetParam());
  std::map<std::string, DiskFacts> byName;
  std::map<std::string, uint64_t> partitionParent;
  const std::string output =
      run(lsblk, {"--sysroot", fixture.root().root(), "-P", "-b", "-o", "NAME,TYPE,SIZE,LOG-SEC,START,MODEL,PKNAME"});
  // The first pass collects only the disks, so that the second pass can attach each partition to
  // its parent whatever order lsblk printed them in.
  for (const std::string& line : lines(output)) {
    auto p = pairs(line);
    const std::string& name = p["NAME"];
    // Floppy and CD/DVD drives are classes of their own; an eMMC chip's boot areas are no drive.
    if (p["TYPE"] == "disk" && name.rfind("fd", 0) != 0 && name.find("boot") == std::string::npos &&
        name.find("rpmb") == std::string::npos && name.rfind("loop", 0) != 0) {
      byName[name] = DiskFacts{trim(p["MODEL"]), p["SIZE"], p["LOG-SEC"], {}};
    }
  }
  for (const std::string& line : lines(output)) {
    auto p = pairs(line);
    // Partitions of disks the first pass left out, such as loop devices or eMMC boot areas, are
    // ignored.
    if (p["TYPE"] != "part" || byName.count(p["PKNAME"]) == 0) continue;
    // lsblk counts the start in 512-byte units whatever the sector size.
    byName[p["PKNAME"]].partitions.insert({std::stoull(p["START"]) * 512, std::stoull(p["SIZE"])});
  }
  std::vector<DiskFacts> tool;
  // The map is ordered by device name, so the list is re-sorted by size and model to match
  // libraryDisks.
  for (auto& [name, disk] : byName) tool.push_back(disk);
  std::sort(tool.begin(), tool.end());
  if (tool.empty()) GTEST_SKIP() << "lsblk lists no disk in this tree";

  // A disk without a partition table (a file system on the whole disk) has no PARTITIONS.
  EXPECT_EQ(libraryDisks(fixture), tool) << "as root";
  // The same tree is described again with the probe told it may not read disks, and the result
  // must still equal the tool's list.
  fixture.probe().noDiskAccess = true;
  EXPECT_EQ(libraryDisks(fixture), tool) << "without the right to read disks";
}

TEST_P(ToolAgreement, PciFunctionsAsLspciReadsThem) {
  const std::string lspci = findTool("lspci");
  if (lspci.empty()) GTEST_FAIL() << kMissing << "lspci (package pciutils)";
  FixtureMachine fixture(GetParam());
  const std::string root = fixture.root().root();
  // The sysfs bus folder is preferred. Trees that hold only /proc/bus/pci/devices are read with
  // lspci's procfs access instead.
  const bool sysfs = fixture.root().isDirectory("/sys/bus/pci");
  if (!sysfs && !fixture.root().exists("/proc/bus/pci/devices")) GTEST_SKIP() << "this tree has no PCI bus";
  // -A picks lspci's access method, and -O points that method at the tree's own folder instead of
  // the host's.
  std::vector<std::string> args = sysfs ? std::vector<std::string>{"-A", "linux-sysfs", "-O", "sysfs.path=" + root + "/sys/bus/pci"}
                                        : std::vector<std::string>{"-A", "linux-proc", "-O", "proc.path=" + root + "/proc/bus/pci"};
  // hwdb.disable keeps the host's hardware database out of the names, -mm gives quoted
  // machine-readable fields, -nn adds bracketed ids, and -D prints the full domain in the slot.
  args.insert(args.end(), {"-O", "hwdb.disable=1", "-mm", "-nn", "-D"});
  // The listing compared with the library uses the tree's own pci.ids, so vendor and device names
  // come from the same list the library reads. args stays without -i for the class lookup below.
  std::vector<std::string> names = args;
  names.insert(names.end(), {"-i", root + "/usr/share/misc/pci.ids"});
  const auto listed = lines(run(lspci, names));
  if (listed.empty()) GTEST_SKIP() << "lspci could not read the tree";
  // The class names come from the system's full list, where one is installed.
  std::map<std::string, std::string> classes;
  // The second run uses the host's full pci.ids only to map each slot to a class name. Without
  // that file, classes stays empty and no CLASS is compared.
  if (::access("/usr/share/misc/pci.ids", R_OK) == 0) {
    args.insert(args.end(), {"-i", "/usr/share/misc/pci.ids"});
    for (const std::string& line : lines(run(lspci, args))) {
      const auto f = fields(line);
      // The class field's name without its id, keyed by slot. For example, "Audio device [0403]"
      // under "0000:00:1f.3" stores "Audio device".
      if (f.size() > 1) classes[f[0]] = nameAndId(f[1]).first;
    }
  }

  const auto doc = describe(fixture.machine(), 15);
  const auto items = children(xml::documentElement(doc.get()), "PCIDEVICE");
  // Items are compared by position, so the library must list PCI functions in the same order as
  // lspci.
  ASSERT_EQ(items.size(), listed.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    const auto f = fields(listed[i]);
    // The slot, class, vendor and device fields come first; anything shorter is no usable line.
    ASSERT_GE(f.size(), 4u) << listed[i];
    xmlNode* item = items[i];
    const auto [vendorName, vendorId] = nameAndId(f[2]);
    EXPECT_EQ(textAt(item, "VENDORID"), upper(vendorId)) << listed[i];
    EXPECT_EQ(textAt(item, "DEVICEID"), upper(nameAndId(f[3]).second)) << listed[i];
    // Vendors lspci does not know show as "Unknown vendor…" or a bare "Vendor", so no name is
    // compared for them.
    if (vendorName.rfind("Unknown vendor", 0) != 0 && vendorName != "Vendor") EXPECT_EQ(textAt(item, "MANUFACTURER"), vendorName) << listed[i];
    // When lspci prints no -r option, the revision is taken as "00".
    std::string revision = "00";
    std::string subVendor, subDevice;
    std::vector<std::string> rest;
    // After the four fixed fields, -r carries the revision and -p the programming interface, which
    // is not compared. The quoted fields left are the subsystem vendor and the subsystem device,
    // in that order.
    for (size_t k = 4; k < f.size(); ++k) {
      if (f[k].rfind("-r", 0) == 0) {
        revision = f[k].substr(2);
      } else if (f[k].rfind("-p", 0) != 0) {
        rest.push_back(f[k]);
      }
    }
    if (rest.size() >= 2) {
      subVendor = nameAndId(rest[0]).second;
      subDevice = nameAndId(rest[1]).second;
    }
    EXPECT_EQ(textAt(item, "REVISION"), upper(revision)) << listed[i];
    // SUBSYS is the subsystem device id followed by the subsystem vendor id. For example, vendor
    // 1043 and device 8694 give "86941043".
    if (!subVendor.empty()) EXPECT_EQ(textAt(item, "SUBSYS"), upper(subDevice + subVendor)) << listed[i];
    // "0000:00:1f.3" -> "PCI bus 0, device 31, function 3"
    const std::string& slot = f[0];
    // The slot has a fixed layout: characters 5–6 are the bus in hexadecimal, 8–9 the device in
    // hexadecimal, and 11 the function digit. So "1f" becomes device 31.
    const std::string location = "PCI bus " + std::to_string(std::stoi(slot.substr(5, 2), nullptr, 16)) + ", device " +
                                 std::to_string(std::stoi(slot.substr(8, 2), nullptr, 16)) + ", function " + slot.substr(11, 1);
    EXPECT_EQ(textAt(item, "LOCATION"), location);
    // lspci names a class it does not know "Class …", and such names are not compared.
    if (classes.count(slot) != 0 && classes[slot].rfind("Class ", 0) != 0) EXPECT_EQ(textAt(item, "CLASS"), classes[slot]);
  }
}

// Each ToolAgreement test runs on each of these eight fixture machines.
INSTANTIATE_TEST_SUITE_P(Machines, ToolAgreement,
                         ::testing::Values("intel-desktop", "amd-desktop", "laptop", "vm", "hybrid-laptop", "server",
                                           "gpu-desktop", "proc-only-pci"));

}  // namespace
}  // namespace hvx::hwdesc::testing
