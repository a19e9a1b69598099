// PROCESSORS: identification from CPUID, speed from the time-stamp counter, topology from
// the kernel's count.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hwdesc/class_writers.h"
#include "hwdesc/cpu_topology.h"
#include "hwdesc/cpuinfo.h"
#include "hwdesc/processor_identity.h"
#include "hwdesc/processor_speed.h"

namespace hvx::hwdesc {
namespace {

bool bit(uint32_t value, int position) { return ((value >> position) & 1u) != 0; }

// Without a kernel statement on SMT, Intel's HTT flag with more logical processors per
// package than cores per package says the processor can run two threads per core.
bool cpuidSaysSmtCapable(const ProcessorIdentity& id, const CpuidSource& cpuid) {
  if (!id.isIntel() || !bit(id.featuresEdx(), 28)) return false;
  // Leaf 1 EBX bits 23..16 give logical processors per package, and leaf 4 EAX bits 31..26 plus
  // one give cores per package. Leaf 4 is read only when it exists, else one core is assumed. With
  // 8 logical and 4 cores this returns true.
  const uint32_t logicalPerPackage = (id.leaf1.ebx >> 16) & 0xFF;
  uint32_t coresPerPackage = 1;
  if (id.maxStandardLeaf > 3) coresPerPackage = ((cpuid.query(4, 0).eax >> 26) & 0x3F) + 1;
  return logicalPerPackage > coresPerPackage;
}

std::string hyperThreadingText(const CpuTopology& topology, const ProcessorIdentity& id, const CpuidSource& cpuid) {
  // Two or more threads per core means SMT is running; otherwise the kernel's SMT state decides,
  // and CPUID is asked only when that state is unknown.
  if (topology.threadsPerCore > 1) return "Yes (Enabled)";
  switch (topology.smt) {
    case SmtSupport::Available: return "Yes (Disabled)";
    case SmtSupport::NotSupported: return "No";
    case SmtSupport::Unknown: break;
  }
  return cpuidSaysSmtCapable(id, cpuid) ? "Yes (Disabled)" : "No";
}

void writeFeatures(xmlNode* processor, const ProcessorIdentity& id, const CpuTopology& topology,
                   const CpuidSource& cpuid) {
  xmlNode* features = addElement(processor, "FEATURES");
  if (features == nullptr) return;
  const uint32_t edx = id.featuresEdx();
  const uint32_t ecx = id.featuresEcx();
  // The raw leaf 1 EDX comes first, then each flag as its bit in EDX or ECX; the order of these
  // calls is the order of the output elements.
  addNumber(features, "FEATURESFLAG", edx);
  addYesNo(features, "FPU", bit(edx, 0));
  addYesNo(features, "DE", bit(edx, 2));
  addYesNo(features, "VME", bit(edx, 1));
  addYesNo(features, "PSE", bit(edx, 3));
  addYesNo(features, "TSC", bit(edx, 4));
  addYesNo(features, "MSR", bit(edx, 5));
  addYesNo(features, "PAE", bit(edx, 6));
  addYesNo(features, "MCE", bit(edx, 7));
  addYesNo(features, "CMPXCHG8", bit(edx, 8));
  addYesNo(features, "APIC", bit(edx, 9));
  addYesNo(features, "MTRR", bit(edx, 12));
  addYesNo(features, "PGE", bit(edx, 13));
  addYesNo(features, "MCA", bit(edx, 14));
  addYesNo(features, "CMOV", bit(edx, 15));
  addYesNo(features, "MMX", bit(edx, 23));
  // The counts come from the kernel; when it gives none they are left out rather than guessed.
  if (topology.counted()) {
    addText(features, "HT", hyperThreadingText(topology, id, cpuid));
    addYesNo(features, "MC", topology.cores > 1);
    addYesNo(features, "MP", topology.packages > 1);
    addNumber(features, "MTC", static_cast<uint64_t>(topology.coresPerPackage()));
    addNumber(features, "HTC", static_cast<uint64_t>(topology.logicalPerCore()));
  }
  addYesNo(features, "SSE", bit(edx, 25));
  addYesNo(features, "SSE2", bit(edx, 26));
  addYesNo(features, "SSE3", bit(ecx, 0));
  addYesNo(features, "SSSE3", bit(ecx, 9));
  addYesNo(features, "TM", bit(edx, 29));
  // The 3DNow flags come from leaf 0x80000001 EDX, which stays 0 without extended leaves, so they
  // read No there.
  addYesNo(features, "AMD3DNOW", bit(id.extendedFeaturesEdx, 30));
  addYesNo(features, "AMD3DNOWEXT", bit(id.extendedFeaturesEdx, 31));
}

void writeCpuidProcessor(xmlNode* processor, const ProcessorIdentity& id, const Machine& machine) {
  addIfPresent(processor, "TYPE", id.name());
  addNumber(processor, "FAMILY", id.family);
  addNumber(processor, "MODEL", id.model);
  // The speed measurement sleeps or spins for hundreds of milliseconds, so each call here costs
  // that time.
  addNumber(processor, "SPEED", measureProcessorSpeed(id, machine.time, machine.root));
  // Topology is read from the kernel on each call, not from CPUID.
  writeFeatures(processor, id, readCpuTopology(machine.root), machine.cpuid);
}

// Without CPUID the kernel's own record of each processor stands in.
void writeCpuinfoProcessor(xmlNode* processor, const CpuinfoBlock& block) {
  const auto value = [&](const char* key) -> std::string {
    const auto it = block.find(key);
    return it == block.end() ? std::string() : it->second;
  };
  addIfPresent(processor, "TYPE", value("model name"));
  const std::string family = value("cpu family");
  const std::string model = value("model");
  const std::string stepping = value("stepping");
  // IDENTIFIER needs all three numbers; with any of them missing it is left out.
  if (!family.empty() && !model.empty() && !stepping.empty()) {
    addText(processor, "IDENTIFIER", "x86 Family " + family + " Model " + model + " Stepping " + stepping);
  }
  const std::string mhz = value("cpu MHz");
  if (!mhz.empty()) {
    const double speed = std::strtod(mhz.c_str(), nullptr);
    // SPEED here is text with whole MHz and a Mhz suffix, unlike the number the CPUID path writes.
    if (speed > 0 && speed < 4.0e9) addText(processor, "SPEED", std::to_string(static_cast<uint32_t>(speed)) + " Mhz");
  }
}

}  // namespace

void writeProcessors(const Description& description, int32_t index, const Machine& machine) {
  xml::NodePtr root;
  // The online count fills PROCESSORSNO and caps the cpuinfo IDs; without it neither the count nor
  // the cap applies.
  std::optional<int> processorCount = onlineProcessorCount(machine.root);
  // Index 0 asks for the whole class under its root element; any other index asks for the one
  // PROCESSOR of that number.
  if (index == 0) {
    root = description.create("PROCESSORS");
    if (processorCount) addNumber(root.get(), "PROCESSORSNO", static_cast<uint64_t>(*processorCount));
  }
  const ProcessorIdentity id = identifyProcessor(machine.cpuid);
  if (id.hasCpuid && id.maxStandardLeaf != 0) {
    // One PROCESSOR describes them all, whatever the index.
    xml::NodePtr processor = description.create("PROCESSOR");
    // If the element cannot be made, nothing is attached, not even the root.
    if (!processor) return;
    // The CPUID path always writes ID 1, so every nonzero index gets the same single item.
    addNumber(processor.get(), "ID", 1);
    writeCpuidProcessor(processor.get(), id, machine);
    if (index == 0) {
      xml::appendChild(root.get(), processor);
      description.attach(root);
    } else {
      description.attach(processor);
    }
    return;
  }

  // Without CPUID: one PROCESSOR per processor the kernel lists; the root holds
  // PROCESSORSNO first and no count element after the items.
  for (const CpuinfoBlock& block : readCpuinfo(machine.root)) {
    const auto number = block.find("processor");
    if (number == block.end()) continue;
    int ordinal = 0;
    const std::string& text = number->second;
    // A number from the file: parsed with a range check, never with atoi.
    if (std::from_chars(text.data(), text.data() + text.size(), ordinal).ec != std::errc() || ordinal < 0 ||
        ordinal == INT32_MAX) {
      continue;
    }
    // Kernel numbers start at 0 and IDs at 1: "processor : 3" becomes ID 4.
    ++ordinal;
    if (ordinal < 1 || (processorCount && ordinal > *processorCount)) continue;
    // A nonzero index picks the one block whose ID matches, attaches only that element and
    // returns.
    if (index != 0 && ordinal != index) continue;
    xml::NodePtr processor = description.create("PROCESSOR");
    if (!processor) continue;
    addNumber(processor.get(), "ID", static_cast<uint64_t>(ordinal));
    writeCpuinfoProcessor(processor.get(), block);
    if (index != 0) {
      description.attach(processor);
      return;
    }
    xml::appendChild(root.get(), processor);
  }
  // The root is attached only when it holds at least one PROCESSOR, so an unreadable or empty
  // cpuinfo adds no PROCESSORS element.
  if (index == 0 && xml::firstChildElement(root.get(), "PROCESSOR") != nullptr) description.attach(root);
}

}  // namespace hvx::hwdesc
