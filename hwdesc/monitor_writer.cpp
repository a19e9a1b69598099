// MONITORS: the connected outputs of the graphics cards, described by their EDID. The
// current display mode belongs to the desktop session and has no kernel source, so
// VERTICALFREQUENCY is left out; the modes are those the first monitor offers.
#include <algorithm>
#include <map>

#include "hwdesc/block_devices.h"
#include "hwdesc/class_writers.h"
#include "hwdesc/device_records.h"
#include "hwdesc/edid.h"

namespace hvx::hwdesc {
namespace {

constexpr size_t kMaxEdidBytes = 32 * 1024;

std::string resolution(const DisplayMode& mode) { return std::to_string(mode.width) + "," + std::to_string(mode.height); }

}  // namespace

void writeMonitors(const Description& description, int32_t index, const Machine& machine) {
  const platform::SysRoot& root = machine.root;
  std::vector<std::string> connectors;
  for (const std::string& name : root.list("/sys/class/drm")) {
    if (name.rfind("card", 0) != 0 || name.find('-') == std::string::npos) continue;
    if (root.readLine("/sys/class/drm/" + name + "/status").value_or("") == "connected") connectors.push_back(name);
  }
  std::sort(connectors.begin(), connectors.end(), naturalLess);

  ItemClass monitors(description, "MONITORS", index);
  int32_t count = 0;
  std::optional<Edid> primary;
  std::map<std::string, std::string> adapterNames;
  for (const std::string& connector : connectors) {
    const auto bytes = root.readFile("/sys/class/drm/" + connector + "/edid", kMaxEdidBytes);
    const auto edid = bytes ? parseEdid(*bytes) : std::nullopt;
    if (!primary && edid) primary = edid;
    xmlNode* item = monitors.beginItem("MONITOR", ++count);
    if (item == nullptr) continue;
    addIfPresent(item, "NAME", edid ? edid->name : "");
    addIfPresent(item, "MANUFACTURER", edid ? edid->makerCode : "");
    // The graphics card the output belongs to: /sys/class/drm/card0-HDMI-A-1 -> card0, each
    // card described once however many outputs it has.
    const std::string card = connector.substr(0, connector.find('-'));
    auto known = adapterNames.find(card);
    if (known == adapterNames.end()) {
      std::string adapterName;
      if (const auto device = resolveLink(root, "/sys/class/drm/" + card + "/device")) {
        const DeviceRecord adapter = describeDevice(root, *device);
        adapterName = adapter.name.empty() ? adapter.description : adapter.name;
      }
      known = adapterNames.emplace(card, adapterName).first;
    }
    if (!known->second.empty()) addText(item, "LOCATION", "on " + known->second);
    if (edid && !edid->modes.empty()) {
      const auto largest = std::max_element(edid->modes.begin(), edid->modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        return uint64_t{a.width} * a.height < uint64_t{b.width} * b.height;
      });
      addText(item, "MAXRESOLUTION", resolution(*largest));
    }
  }
  xmlNode* attached = monitors.finish("MONITORSNO", count);
  if (attached == nullptr || !primary) return;
  xml::NodePtr modes = description.create("VIDEOMODES");
  for (const DisplayMode& mode : primary->modes) {
    xmlNode* element = addElement(modes.get(), "MODE");
    addText(element, "RESOLUTION", resolution(mode));
    if (primary->bitsPerPixel) addNumber(element, "BITSPERPIXEL", *primary->bitsPerPixel);
    addNumber(element, "VERTFREQ", mode.refresh);
  }
  xml::appendChild(attached, modes);
}

}  // namespace hvx::hwdesc
