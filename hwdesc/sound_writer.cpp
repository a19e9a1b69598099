// SOUNDCARDS: the sound cards ALSA knows, described by the device each one sits on.
#include <algorithm>
#include <cctype>

#include "hwdesc/block_devices.h"
#include "hwdesc/class_writers.h"
#include "hwdesc/device_records.h"

namespace hvx::hwdesc {
namespace {

bool isCardEntry(const std::string& name) {
  return name.size() > 4 && name.rfind("card", 0) == 0 &&
         std::all_of(name.begin() + 4, name.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The long name of card n in /proc/asound/cards: " 0 [PCH ]: HDA-Intel - HDA Intel PCH".
std::string alsaCardName(const platform::SysRoot& root, const std::string& number) {
  const auto cards = root.readFile("/proc/asound/cards", 64 * 1024);
  if (!cards) return {};
  size_t at = 0;
  while (at < cards->size()) {
    const size_t end = std::min(cards->find('\n', at), cards->size());
    std::string_view line(cards->data() + at, end - at);
    at = end + 1;
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (line.substr(0, number.size()) != number || line.size() <= number.size() || line[number.size()] != ' ') continue;
    const size_t dash = line.find(" - ");
    if (dash == std::string_view::npos) return {};
    return std::string(line.substr(dash + 3));
  }
  return {};
}

}  // namespace

void writeSoundCards(const Description& description, int32_t index, const Machine& machine) {
  std::vector<std::string> cards;
  for (const std::string& entry : machine.root.list("/sys/class/sound")) {
    if (isCardEntry(entry)) cards.push_back(entry);
  }
  std::sort(cards.begin(), cards.end(), naturalLess);
  ItemClass sound(description, "SOUNDCARDS", index);
  int32_t count = 0;
  for (const std::string& card : cards) {
    xmlNode* item = sound.beginItem("SOUNDCARD", ++count);
    if (item == nullptr) continue;
    const auto device = resolveLink(machine.root, "/sys/class/sound/" + card + "/device");
    DeviceRecord record = device ? describeDevice(machine.root, *device) : DeviceRecord{};
    // ALSA's name of the card says what it is better than the chip's name.
    const std::string alsaName = alsaCardName(machine.root, card.substr(4));
    if (!alsaName.empty()) record.name = alsaName;
    writeDeviceChildren(item, record);
  }
  sound.finish("SOUNDCARDSNO", count);
}

}  // namespace hvx::hwdesc
