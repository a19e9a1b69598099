#include "remote_client/listed_adapters.h"

#include <algorithm>
#include <exception>

namespace hvx::remoteclient {

ListedAdapters ListedAdapters::Read(const hvxtest::CHardwareConfig& hardware) {
  ListedAdapters listed;
  try {
    int32_t count = 0;
    if (!hardware.GetNetCardsCount(count) || count <= 0) return listed;
    std::vector<std::string> names;
    std::vector<int32_t> types;
    hardware.GetNetCards(names, types);
    const std::size_t rows = std::min(names.size(), types.size());
    for (std::size_t i = 0; i < rows; ++i) {
      const auto index = static_cast<int32_t>(i);
      // The same question the Network page and a batch on this computer ask.
      if (!hardware.IsNetCardListed(index)) continue;
      listed.names_.push_back(names[i]);
      listed.types_.push_back(types[i]);
      listed.indexes_.push_back(index);
    }
  } catch (const std::exception&) {
    return {};   // the adapter library could not be bound
  }
  return listed;
}

int32_t ListedAdapters::libraryIndex(int32_t listed) const {
  if (listed < 0 || static_cast<std::size_t>(listed) >= indexes_.size()) return -1;
  return indexes_[static_cast<std::size_t>(listed)];
}

}  // namespace hvx::remoteclient
