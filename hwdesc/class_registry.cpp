#include <array>

#include "hwdesc/class_writers.h"

namespace hvx::hwdesc {
namespace {

// Indexed by component code. A class without a writer yet answers success and writes
// nothing; each class plugs in here from its own file.
constexpr std::array<ClassWriter, 20> kWriters = {
    writeProcessors,      // 0  PROCESSORS
    writeMemory,          // 1  MEMORY
    writeFloppyDrives,    // 2  FDDS
    writeHardDisks,       // 3  HARDDISKS
    writeCdDvdDrives,     // 4  CDROMS_DVDS
    nullptr,              // 5  VIDEOCARDS
    nullptr,              // 6  NETCARDS
    nullptr,              // 7  KEYBOARDS
    nullptr,              // 8  MICE
    nullptr,              // 9  MONITORS
    nullptr,              // 10 SOUNDCARDS
    nullptr,              // 11 MODEMS
    nullptr,              // 12 SERIALPORTS
    nullptr,              // 13 PARALLELPORTS
    nullptr,              // 14 SYSTEMINFORMATION
    nullptr,              // 15 PCIDEVICES
    nullptr,              // 16 USBDEVICES
    nullptr,              // 17 SYSTEMDEVICES
    writeIde,             // 18 IDE
    writeConfigFile,      // 19 FILE
};

}  // namespace

ClassWriter writerFor(int32_t component) {
  if (component < 0 || component >= static_cast<int32_t>(kWriters.size())) return nullptr;
  return kWriters[static_cast<size_t>(component)];
}

}  // namespace hvx::hwdesc
