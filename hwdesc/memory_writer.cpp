// MEMORY: the kernel's memory counters, in bytes, 64-bit.
#include "hwdesc/class_writers.h"
#include "hwdesc/memory_counters.h"

namespace hvx::hwdesc {

// Total and free physical memory are MemTotal and MemAvailable; the page file is swap. The
// user address space has no kernel source, so TOTALVIRTUAL and FREEVIRTUAL are left out.
void writeMemory(const Description& description, int32_t /*index*/, const Machine& machine) {
  xml::NodePtr memory = description.create("MEMORY");
  xmlNode* element = description.attach(memory);
  if (element == nullptr) return;
  const MemoryCounters counters = readMemoryCounters(machine.root);
  const std::pair<const char*, const std::optional<uint64_t>&> fields[] = {
      {"TOTALPHYSICAL", counters.total},
      {"FREEPHYSICAL", counters.available},
      {"TOTALPAGEFILE", counters.swapTotal},
      {"FREEPAGEFILE", counters.swapFree},
  };
  for (const auto& [name, bytes] : fields) {
    if (bytes) addNumber(element, name, *bytes);
  }
}

}  // namespace hvx::hwdesc
