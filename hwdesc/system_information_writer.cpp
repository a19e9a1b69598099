// SYSTEMINFORMATION: facts about the operating system, the firmware, the ports, the fixed
// drives, the user, memory, the processor and the power supply.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "hwdesc/block_devices.h"
#include "hwdesc/class_writers.h"
#include "hwdesc/drive_maps.h"
#include "hwdesc/memory_counters.h"
#include "hwdesc/processor_identity.h"
#include "hwdesc/processor_speed.h"
#include "platform/drive_map.h"
#include "platform/serial_ports.h"

namespace hvx::hwdesc {
namespace {

// Memory and drive sizes are divided by this and rounded down to whole MB.
constexpr uint64_t kMiB = 1024 * 1024;

// KEY=value lines of /etc/os-release (quotes removed).
std::map<std::string, std::string> osRelease(const platform::SysRoot& root) {
  std::map<std::string, std::string> values;
  auto text = root.readFile("/etc/os-release", 64 * 1024);
  // The /etc file wins; the /usr/lib copy is read only when the first cannot be read.
  if (!text) text = root.readFile("/usr/lib/os-release", 64 * 1024);
  if (!text) return values;
  size_t at = 0;
  while (at < text->size()) {
    const size_t end = std::min(text->find('\n', at), text->size());
    const std::string line = text->substr(at, end - at);
    at = end + 1;
    const size_t equals = line.find('=');
    // The '=' test comes first, so an empty line never reaches line[0]; comment lines and lines
    // without '=' are skipped.
    if (equals == std::string::npos || line[0] == '#') continue;
    std::string value = line.substr(equals + 1);
    // Only a matching pair of quotes is stripped: "Ubuntu" becomes Ubuntu, but a value opening
    // with " and closing with ' keeps both marks.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    // A key given twice keeps its last value.
    values[line.substr(0, equals)] = value;
  }
  return values;
}

std::string value(const std::map<std::string, std::string>& values, const char* key) {
  const auto it = values.find(key);
  return it == values.end() ? std::string() : it->second;
}

std::string dmi(const platform::SysRoot& root, const char* name) {
  // An unreadable DMI file gives an empty string, which addIfPresent later skips.
  return root.readLine(std::string("/sys/class/dmi/id/") + name).value_or("");
}

// "C:=476837 MB , D:=243710 MB  - 2": each fixed drive with its size, then their number.
std::string fixedDriveList(const Machine& machine) {
  std::string text;
  int count = 0;
  for (const platform::Drive& drive : currentDriveMap(machine.root).ofType(platform::kDriveFixed)) {
    const auto space = machine.devices.volumeSpace(drive.mountPoint);
    if (!space) continue;
    text += std::string(1, drive.letter) + ":=" + std::to_string(space->totalBytes / kMiB) + " MB , ";
    ++count;
  }
  // Dropping the last two characters leaves "MB ", so the list ends "MB  - 2" with two spaces;
  // with no drives the text is just " - 0". Drives whose space cannot be read are neither listed
  // nor counted.
  if (count > 0) text.resize(text.size() - 2);
  return text + " - " + std::to_string(count);
}

std::string userName() {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  // Looks up the effective user; an error, no entry, or a record too large for the 4096-byte
  // buffer gives an empty name.
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return {};
  return found->pw_name != nullptr ? found->pw_name : "";
}

// The printer CUPS uses when none is named: "Default <name>" in lpoptions.
std::string defaultPrinter(const platform::SysRoot& root) {
  const auto text = root.readFile("/etc/cups/lpoptions", 64 * 1024);
  if (!text) return {};
  size_t at = 0;
  while (at < text->size()) {
    const size_t end = std::min(text->find('\n', at), text->size());
    const std::string line = text->substr(at, end - at);
    at = end + 1;
    // "Default office duplex=yes" gives office; with no later space, the rest of the line is the
    // name.
    if (line.rfind("Default ", 0) == 0) return line.substr(8, line.find(' ', 8) - 8);
  }
  return {};
}

struct PowerStatus {
  std::string acLine;
  std::string battery;
};

// The mains supply's state and the first battery's, as the power-supply class reports them.
PowerStatus powerStatus(const platform::SysRoot& root) {
  // These texts stand when no supply reports a state.
  PowerStatus status{"Unknown status", "No system battery"};
  std::vector<std::string> supplies = root.list("/sys/class/power_supply");
  std::sort(supplies.begin(), supplies.end(), naturalLess);
  bool batterySeen = false;
  for (const std::string& supply : supplies) {
    const std::string base = "/sys/class/power_supply/" + supply;
    const std::string type = root.readLine(base + "/type").value_or("");
    // A wireless mouse's or a pen's battery belongs to that device, not to the system.
    if (root.readLine(base + "/scope").value_or("") == "Device") continue;
    if (type == "Mains" || type == "USB") {
      // A USB-C or USB charger feeds the system as the mains adapter does; any supply
      // online means the system runs on external power.
      if (const auto online = root.readInteger(base + "/online")) {
        // Once any supply reads online the state stays Online; Offline is set only while none has.
        // A supply without a readable online value changes nothing.
        if (*online == 1) {
          status.acLine = "Online";
        } else if (status.acLine != "Online") {
          status.acLine = "Offline";
        }
      }
    } else if (type == "Battery" && !batterySeen && root.readInteger(base + "/present").value_or(1) == 1) {
      batterySeen = true;
      const auto percent = root.readInteger(base + "/capacity");
      const std::string state = root.readLine(base + "/status").value_or("");
      // Every flag that holds is named, so a battery that is high and charging says both.
      std::vector<std::string> flags;
      if (percent && *percent > 66) flags.emplace_back("High");
      if (percent && *percent < 33) flags.emplace_back("Low");
      // The thresholds overlap: a discharging battery at 3% reads "Low, Critical - 3%", and one at
      // 70% that is charging reads "High, Charging - 70%".
      if (percent && *percent < 5) flags.emplace_back("Critical");
      if (state == "Charging") flags.emplace_back("Charging");
      std::string text;
      for (const std::string& flag : flags) text += (text.empty() ? "" : ", ") + flag;
      // With neither a capacity nor a status, the flags give way to Unknown status.
      if (!percent && state.empty()) text = "Unknown status";
      // A percentage outside 0..100 is left out of the text.
      if (percent && *percent >= 0 && *percent <= 100) text += " - " + std::to_string(*percent) + "%";
      status.battery = text;
    }
  }
  return status;
}

}  // namespace

void writeSystemInformation(const Description& description, int32_t index, const Machine& machine) {
  // The section is written once, for index 0; other indexes add nothing.
  if (index != 0) return;
  const platform::SysRoot& root = machine.root;
  xml::NodePtr element = description.create("SYSTEMINFORMATION");
  xmlNode* info = element.get();
  if (info == nullptr) return;

  const auto os = osRelease(root);
  addIfPresent(info, "OSVERSION", value(os, "PRETTY_NAME"));
  addIfPresent(info, "WINVER", value(os, "VERSION_ID"));
  addIfPresent(info, "PRODUCTNAME", value(os, "NAME"));
  addIfPresent(info, "CURRENTBUILDNO", root.readLine("/proc/sys/kernel/osrelease").value_or(""));
  // Vendor and product are joined by a space, which is added only when a product name exists.
  const std::string system = dmi(root, "sys_vendor") + (dmi(root, "product_name").empty() ? "" : " " + dmi(root, "product_name"));
  addIfPresent(info, "SYSTYPE", system);
  addIfPresent(info, "SYSBIOSDATE", dmi(root, "bios_date"));
  addIfPresent(info, "SYSBIOSVERSION", dmi(root, "bios_version"));

  std::string serial;
  const platform::SerialPortMap serialPorts = platform::SerialPortMap::build(root);
  for (const platform::SerialPort& port : serialPorts.ports()) {
    serial += (serial.empty() ? "" : ", ") + port.name;
  }
  addIfPresent(info, "SERIALPORTS", serial);
  std::string parallel;
  int lpt = 0;
  for (const std::string& name : root.list("/sys/class/parport")) {
    // Only parport entries count; they are named LPT1, LPT2 and so on, in the order list returns
    // them.
    if (name.rfind("parport", 0) == 0) parallel += (parallel.empty() ? "" : ", ") + ("LPT" + std::to_string(++lpt));
  }
  addIfPresent(info, "PARALLELPORTS", parallel);
  addText(info, "LOGICALDRIVES", fixedDriveList(machine));

  addIfPresent(info, "USERNAME", userName());
  addIfPresent(info, "COMPUTERNAME", root.readLine("/proc/sys/kernel/hostname").value_or(""));
  const MemoryCounters memory = readMemoryCounters(root);
  // Total memory is written in MB (divided by 1024 * 1024) and available memory in KB (divided by
  // 1024).
  if (memory.total) addText(info, "TOTALPHYSMEM", std::to_string(*memory.total / kMiB) + " MB");
  if (memory.available) addText(info, "FREEPHYSMEM", std::to_string(*memory.available / 1024) + " KB");

  const ProcessorIdentity id = identifyProcessor(machine.cpuid);
  // Without CPUID, or with a highest standard leaf of 0, the four CPU elements are left out.
  if (id.hasCpuid && id.maxStandardLeaf != 0) {
    // The kernel's statement of the clock, not a 300 ms measurement, keeps this page quick.
    addText(info, "CPUTYPE", id.name() + " - " + std::to_string(nominalProcessorSpeed(root)) + " MHz");
    addText(info, "CPUID", "Identifier=" + id.vendor + " Family=" + std::to_string(id.family) + " Model=" +
                               std::to_string(id.model) + " Step=" + std::to_string(id.stepping));
    addYesNo(info, "CPUMMX", ((id.featuresEdx() >> 23) & 1u) != 0);
    addYesNo(info, "CPU3DNOW", ((id.extendedFeaturesEdx >> 30) & 1u) != 0);
  }
  const char* temp = std::getenv("TMPDIR");
  // TMPDIR is used only as an absolute path; an unset, empty or relative value gives /tmp.
  addText(info, "TEMPDIRECTORY", temp != nullptr && *temp == '/' ? temp : "/tmp");
  addIfPresent(info, "DEFAULTPRINTER", defaultPrinter(root));
  const PowerStatus power = powerStatus(root);
  addText(info, "ACLINESTATUS", power.acLine);
  addText(info, "BATTERYCHARGESTATUS", power.battery);
  // The element is attached only after all of its children are added.
  description.attach(element);
}

}  // namespace hvx::hwdesc
