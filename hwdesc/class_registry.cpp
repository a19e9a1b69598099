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
    writeVideoCards,      // 5  VIDEOCARDS
    writeNetworkAdapters, // 6  NETCARDS
    writeKeyboards,       // 7  KEYBOARDS
    writeMice,            // 8  MICE
    writeMonitors,        // 9  MONITORS
    writeSoundCards,      // 10 SOUNDCARDS
    writeModems,          // 11 MODEMS
    writeSerialPorts,     // 12 SERIALPORTS
    writeParallelPorts,   // 13 PARALLELPORTS
    writeSystemInformation, // 14 SYSTEMINFORMATION
    writePciDevices,      // 15 PCIDEVICES
    writeUsbDevices,      // 16 USBDEVICES
    writeSystemDevices,   // 17 SYSTEMDEVICES
    writeIde,             // 18 IDE
    writeConfigFile,      // 19 FILE
};

}  // namespace

ClassWriter writerFor(int32_t component) {
  if (component < 0 || component >= static_cast<int32_t>(kWriters.size())) return nullptr;
  return kWriters[static_cast<size_t>(component)];
}

}  // namespace hvx::hwdesc
