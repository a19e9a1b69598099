// MODEMS: USB modems (CDC-ACM ports whose interface speaks AT commands), each asked for its
// fax classes and identification texts over its own port.
#include <algorithm>

#include "hwdesc/block_devices.h"
#include "hwdesc/class_writers.h"
#include "hwdesc/device_records.h"
#include "hwdesc/modem_port.h"
#include "platform/serial_ports.h"

namespace hvx::hwdesc {
namespace {

constexpr int kResetStep = 50;
constexpr int kCommandStep = 30;
constexpr int kIdentifications = 12;

// A communications interface of the abstract control model with an AT command protocol.
bool isModemInterface(const platform::SysRoot& root, const std::string& interface) {
  const auto cls = readHex(root, interface + "/bInterfaceClass");
  const auto subclass = readHex(root, interface + "/bInterfaceSubClass");
  const auto protocol = readHex(root, interface + "/bInterfaceProtocol");
  return cls == 0x02u && subclass == 0x02u && protocol && *protocol >= 0x01 && *protocol <= 0x06;
}

void probe(xmlNode* item, ModemPort& port) {
  port.reset();
  if (!port.command("ATQ0V1E0\r", kResetStep)) return;
  if (const auto fax = port.command("AT+FCLASS=?\r", kCommandStep)) addText(item, "FAX", *fax);
  for (int n = 0; n < kIdentifications; ++n) {
    const auto answer = port.command("ATI" + std::to_string(n) + "\r", kCommandStep);
    if (!answer) break;
    addText(item, "ATI" + std::to_string(n), *answer);
  }
}

}  // namespace

void writeModems(const Description& description, int32_t index, const Machine& machine) {
  const platform::SysRoot& root = machine.root;
  std::vector<std::string> ports;
  for (const std::string& name : root.list("/sys/class/tty")) {
    if (name.rfind("ttyACM", 0) != 0) continue;
    const auto interface = resolveLink(root, "/sys/class/tty/" + name + "/device");
    if (interface && isModemInterface(root, *interface)) ports.push_back(name);
  }
  std::sort(ports.begin(), ports.end(), naturalLess);
  const platform::SerialPortMap serialPorts = platform::SerialPortMap::build(root);

  ItemClass modems(description, "MODEMS", index);
  int32_t count = 0;
  for (const std::string& name : ports) {
    xmlNode* item = modems.beginItem("MODEM", ++count);
    if (item == nullptr) continue;
    const auto interface = resolveLink(root, "/sys/class/tty/" + name + "/device");
    const DeviceRecord device = describeDevice(root, *interface);
    DeviceRecord shown = device;
    shown.driver.reset();
    writeDeviceChildren(item, shown);
    xmlNode* driverInfo = addElement(item, "DRIVERINFO");
    const std::string devicePath = "/dev/" + name;
    const auto comName = serialPorts.nameOf(devicePath);
    if (comName) addText(item, "ATTACHEDTO", *comName);
    if (device.driver) {
      addText(driverInfo, "DESCRIPTION", device.driver->name);
      addIfPresent(driverInfo, "VERSION", device.driver->version);
    }
    // Only the port the modem is attached to is opened, and only when it is free.
    if (!comName) continue;
    if (auto port = ModemPort::open(root, devicePath, *comName, machine.devices)) probe(item, *port);
  }
  modems.finish("MODEMSNO", count);
}

}  // namespace hvx::hwdesc
