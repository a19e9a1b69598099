// PCIDEVICES and VIDEOCARDS: the PCI functions the kernel found.
#include <cstdio>

#include "hwdesc/class_writers.h"
#include "hwdesc/device_records.h"
#include "hwdesc/pci_functions.h"

namespace hvx::hwdesc {
namespace {

// Zero-padded uppercase hex of the given width: upperHex(0x2a, 4) gives "002A". The 16 bytes hold
// up to 8 digits plus the terminator.
std::string upperHex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// Compared with the base class byte alone, so VGA, 3D and other display subclasses all count as
// video cards.
constexpr uint32_t kDisplayClass = 0x03;

}  // namespace

// The fields of the hardware id "PCI\VEN_vvvv&DEV_dddd&SUBSYS_ssssvvvv&REV_rr".
void writePciDevices(const Description& description, int32_t index, const Machine& machine) {
  ItemClass pci(description, "PCIDEVICES", index);
  int32_t count = 0;
  for (const PciFunction& f : listPciFunctions(machine.root)) {
    xmlNode* item = pci.beginItem("PCIDEVICE", ++count);
    if (item == nullptr) continue;
    addText(item, "VENDORID", upperHex(f.vendor, 4));
    addText(item, "DEVICEID", upperHex(f.device, 4));
    // The subsystem device goes in the high half and the vendor in the low, matching the ssssvvvv
    // order: device 0x5678 and vendor 0x1234 give "56781234".
    if (f.hasSubsystem) addText(item, "SUBSYS", upperHex(uint32_t{f.subsystemDevice} << 16 | f.subsystemVendor, 8));
    if (f.revision) addText(item, "REVISION", upperHex(*f.revision, 2));
    addIfPresent(item, "MANUFACTURER", f.record.manufacturer);
    addIfPresent(item, "CLASS", f.record.description);
    addIfPresent(item, "LOCATION", f.record.location);
    // Always "N/A": no interrupt is read for a function.
    addText(item, "INTERRUPT", "N/A");
  }
  pci.finish("PCIDEVICESNO", count);
}

void writeVideoCards(const Description& description, int32_t index, const Machine& machine) {
  ItemClass cards(description, "VIDEOCARDS", index);
  int32_t count = 0;
  // Lists the functions afresh rather than sharing writePciDevices' list, so each writer reads the
  // system itself.
  for (const PciFunction& f : listPciFunctions(machine.root)) {
    if ((f.classCode >> 16) != kDisplayClass) continue;
    xmlNode* item = cards.beginItem("VIDEOCARD", ++count);
    if (item == nullptr) continue;
    writeDeviceChildren(item, f.record);
    addText(item, "BUSTYPE", "PCI");
  }
  cards.finish("VIDEOCARDSNO", count);
}

}  // namespace hvx::hwdesc
