#pragma once
// The library's one process-wide last error: code, description and the export that recorded it.
// Every change and read goes through the library's lock (library_lock.h), so a fork never finds
// the record's own lock held; a test export whose predecessor recorded nothing touches neither.
#include <cstdint>
#include <string>

#include "runtime/last_error.h"

namespace hvx::cpu {

// The record itself, for tests that read the failing export's name.
LastErrorRecord& cpuLastError();

// At the entry of a test export: code and description cleared, the export's name kept.
void clearCpuLastError();
// A refusal or a fault, under the export's own name.
void recordCpuLastError(int32_t code, const char* exportName);

int32_t cpuLastErrorCode();
std::string cpuLastErrorDescription();

}  // namespace hvx::cpu
