// SERIALPORTS and PARALLELPORTS: the ports under their COM and LPT names.
#include <algorithm>

#include "hwdesc/block_devices.h"
#include "hwdesc/class_writers.h"
#include "hwdesc/device_records.h"
#include "platform/serial_ports.h"

namespace hvx::hwdesc {
namespace {

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Newer kernels put each serial port on the serial-base bus ("00:01:0.0", driver "port",
// below a "ctrl" device) between the tty and the UART's own device: the real driver is
// that of the first device above them.
std::string aboveSerialBase(const platform::SysRoot& root, std::string device) {
  for (int depth = 0; depth < 4; ++depth) {
    if (root.linkBaseName(device + "/subsystem").value_or("") != "serial-base") break;
    device = device.substr(0, device.rfind('/'));
  }
  return device;
}

// The port's own device (the UART's board device, a USB adapter's interface).
DeviceRecord portDevice(const platform::SysRoot& root, const std::string& classLink) {
  const auto device = resolveLink(root, classLink);
  return device ? describeDevice(root, aboveSerialBase(root, *device)) : DeviceRecord{};
}

// Ports carry an empty DRIVERINFO before the one of their driver.
void writePort(xmlNode* item, const std::string& name, const DeviceRecord& device) {
  addText(item, "NAME", name);
  addElement(item, "DRIVERINFO");
  writeDriverInfo(item, device.driver);
}

}  // namespace

void writeSerialPorts(const Description& description, int32_t index, const Machine& machine) {
  ItemClass ports(description, "SERIALPORTS", index);
  int32_t count = 0;
  const platform::SerialPortMap map = platform::SerialPortMap::build(machine.root);
  for (const platform::SerialPort& port : map.ports()) {
    xmlNode* item = ports.beginItem("SERIALPORT", ++count);
    if (item == nullptr) continue;
    const DeviceRecord device = portDevice(machine.root, "/sys/class/tty/" + baseName(port.device) + "/device");
    // A USB adapter names itself; a board's UART is a plain communications port.
    const std::string kind = device.name.empty() ? "Communications Port" : device.name;
    writePort(item, kind + " (" + port.name + ")", device);
  }
  ports.finish("SERIALPORTSNO", count);
}

void writeParallelPorts(const Description& description, int32_t index, const Machine& machine) {
  std::vector<std::string> names = machine.root.list("/sys/class/parport");
  std::sort(names.begin(), names.end(), naturalLess);
  ItemClass ports(description, "PARALLELPORTS", index);
  int32_t count = 0;
  for (const std::string& name : names) {
    if (name.rfind("parport", 0) != 0) continue;
    xmlNode* item = ports.beginItem("PARALLELPORT", ++count);
    if (item == nullptr) continue;
    const DeviceRecord device = portDevice(machine.root, "/sys/class/parport/" + name + "/device");
    writePort(item, "Printer Port (LPT" + std::to_string(count) + ")", device);
  }
  ports.finish("PARALLELPORTSNO", count);
}

}  // namespace hvx::hwdesc
