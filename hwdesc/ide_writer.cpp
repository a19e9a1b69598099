// IDE: what the ATA identify data of the first ATA disk tells about its command sets.
// libata keeps that data in /sys/class/ata_device/devN.M/id (256 hex words). The SMART
// driver version has no Linux counterpart and is left out.
#include <algorithm>
#include <array>
#include <charconv>

#include "hwdesc/block_devices.h"
#include "hwdesc/class_writers.h"

namespace hvx::hwdesc {
namespace {

using IdentifyData = std::array<uint16_t, 256>;

std::optional<IdentifyData> parseIdentify(std::string_view text) {
  IdentifyData words{};
  size_t count = 0;
  size_t i = 0;
  while (i < text.size() && count < words.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\n') ++i;
    if (i == start) break;
    uint16_t value = 0;
    const auto [end, ec] = std::from_chars(text.data() + start, text.data() + i, value, 16);
    if (ec != std::errc() || end != text.data() + i) return std::nullopt;
    words[count++] = value;
  }
  if (count != words.size()) return std::nullopt;
  if (std::all_of(words.begin(), words.end(), [](uint16_t w) { return w == 0; })) return std::nullopt;
  return words;
}

}  // namespace

void writeIde(const Description& description, int32_t index, const Machine& machine) {
  if (index != 0 && index != 1) return;
  std::vector<std::string> devices = machine.root.list("/sys/class/ata_device");
  std::sort(devices.begin(), devices.end(), naturalLess);
  for (const std::string& name : devices) {
    const auto text = machine.root.readFile("/sys/class/ata_device/" + name + "/id", 8192);
    if (!text) continue;
    const auto id = parseIdentify(*text);
    if (!id) continue;
    const uint16_t general = (*id)[0];
    const bool atapi = (general & 0xC000) == 0x8000;
    const bool ata = (general & 0x8000) == 0;
    // The class describes disks: packet devices (CD/DVD writers, tape drives) are passed over
    // even when they come first.
    if (!ata) continue;
    // Words 82-84 hold valid bits only when word 83 reads 01b in bits 15..14.
    const bool wordsValid = ((*id)[83] & 0xC000) == 0x4000;
    const bool smart = ata && wordsValid && ((*id)[82] & 0x0001) != 0;
    xml::NodePtr ide = description.create("IDE");
    addYesNo(ide.get(), "ATAID", ata);
    addYesNo(ide.get(), "ATAPIID", atapi);
    addYesNo(ide.get(), "SMARTCOMMANDSSET", smart);
    description.attach(ide);
    return;
  }
}

}  // namespace hvx::hwdesc
