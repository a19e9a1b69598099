/*
 * Declares the function shape every hardware class writer shares and one writer per class;
 * writerFor turns a component code into one of them. Each writer gets the caller's Description, an
 * index and the Machine to read from. In the CD writer the index goes to ItemClass, where 0 asks
 * for the whole class with a count and n for only the n-th item.
 */
#pragma once
#include <cstdint>

#include "hwdesc/description.h"
#include "hwdesc/machine.h"

namespace hvx::hwdesc {

// One writer per hardware class; each appends its class description to the document.
using ClassWriter = void (*)(const Description& description, int32_t index, const Machine& machine);

void writeProcessors(const Description& description, int32_t index, const Machine& machine);
void writeMemory(const Description& description, int32_t index, const Machine& machine);
void writeFloppyDrives(const Description& description, int32_t index, const Machine& machine);
void writeHardDisks(const Description& description, int32_t index, const Machine& machine);
// Component code 4; lists only drives of type kDriveCdRom from the current drive map and writes
// the CDROMS_DVDS class.
void writeCdDvdDrives(const Description& description, int32_t index, const Machine& machine);
void writeIde(const Description& description, int32_t index, const Machine& machine);
void writeConfigFile(const Description& description, int32_t index, const Machine& machine);
void writeVideoCards(const Description& description, int32_t index, const Machine& machine);
void writeSoundCards(const Description& description, int32_t index, const Machine& machine);
void writePciDevices(const Description& description, int32_t index, const Machine& machine);
void writeUsbDevices(const Description& description, int32_t index, const Machine& machine);
void writeSystemDevices(const Description& description, int32_t index, const Machine& machine);
void writeKeyboards(const Description& description, int32_t index, const Machine& machine);
void writeMice(const Description& description, int32_t index, const Machine& machine);
void writeSerialPorts(const Description& description, int32_t index, const Machine& machine);
void writeParallelPorts(const Description& description, int32_t index, const Machine& machine);
void writeSystemInformation(const Description& description, int32_t index, const Machine& machine);
void writeNetworkAdapters(const Description& description, int32_t index, const Machine& machine);
void writeMonitors(const Description& description, int32_t index, const Machine& machine);
void writeModems(const Description& description, int32_t index, const Machine& machine);

// The writer of a component code, or nullptr for codes that write nothing.
ClassWriter writerFor(int32_t component);

}  // namespace hvx::hwdesc
