#pragma once
// Public enumerations of the test library. All are 32-bit signed; members and values are the
// library's published surface and must not change.
#include <cstdint>
#include <string>

#include "runtime/export.h"

namespace hvxtest {

// The kind of hardware a queued test addresses; selects the engine's runner.
enum EnumComponentType : int32_t {
  CT_CPU = 1,
  CT_MEM = 2,
  CT_FDD = 3,
  CT_HDD = 4,
  CT_CD = 5,
  CT_VideoCARD = 6,
  CT_SOUNDCARD = 7,
  CT_MONITOR = 8,
  CT_KEYBOARD = 9,
  CT_Mouse = 10,
  CT_Serial = 11,
  CT_NETCARD = 12,
  CT_USB = 13,
};

// State and outcome of a test.
enum EnumTestResult : int32_t {
  TESTRES_NOTSTARTED = 0,
  TESTRES_RUNNING = 1,
  TESTRES_ERROR = 2,
  TESTRES_OK = 3,
  TESTRES_PAUSED = 4,
  TESTRES_ABORTED = 5,
  TESTRES_TIMEOUT = 6,
  TESTRES_SKIPPED = 7,
  TESTRES_OTHER = 8,
};

// Processor test codes. The first ten manual flags are the standard flag shifted left by 10;
// the 64-bit register and SSSE3 tests use the next higher bit for their manual variant.
enum EnumCPUTests : int32_t {
  TEST_CPU_16BITSREGISTERS = 0x1,
  TEST_CPU_32BITSREGISTERS = 0x2,
  TEST_CPU_16BITSARITHOPS = 0x4,
  TEST_CPU_32BITSARITHOPS = 0x8,
  TEST_CPU_STRINGOPS = 0x10,
  TEST_CPU_16BITSLOGICALOPS = 0x20,
  TEST_CPU_32BITSLOGICALOPS = 0x40,
  TEST_CPU_FLOATOPS = 0x80,
  TEST_CPU_MMXREGISTERS = 0x100,
  TEST_CPU_MMXOPS = 0x200,
  TEST_CPU_16BITSREGISTERS_MANUAL = 0x400,
  TEST_CPU_32BITSREGISTERS_MANUAL = 0x800,
  TEST_CPU_16BITSARITHOPS_MANUAL = 0x1000,
  TEST_CPU_32BITSARITHOPS_MANUAL = 0x2000,
  TEST_CPU_STRINGOPS_MANUAL = 0x4000,
  TEST_CPU_16BITSLOGICALOPS_MANUAL = 0x8000,
  TEST_CPU_32BITSLOGICALOPS_MANUAL = 0x10000,
  TEST_CPU_FLOATOPS_MANUAL = 0x20000,
  TEST_CPU_MMXREGISTERS_MANUAL = 0x40000,
  TEST_CPU_MMXOPS_MANUAL = 0x80000,
  TEST_CPU_64BITSREGISTERS = 0x100000,
  TEST_CPU_64BITSREGISTERS_MANUAL = 0x200000,
  TEST_CPU_SSSE3OPS = 0x400000,
  TEST_CPU_SSSE3OPS_MANUAL = 0x800000,
};

enum EnumMemoryTests : int32_t {
  TEST_MEMORY_MAINPATTERNS = 1,
  TEST_MEMORY_WALKINGONE = 2,
  TEST_MEMORY_WALKINGZERO = 4,
  TEST_MEMORY_MOVINGINVERSION = 8,
  TEST_MEMORY_FLOOD0 = 16,
  TEST_MEMORY_FLOOD1 = 32,
  TEST_MEMORY_CHECKBOARD = 64,
  TEST_MEMORY_INVERSECHECKBOARD = 128,
  TEST_MEMORY_MAINPATTERNS_MANUAL = 1024,
  TEST_MEMORY_WALKINGONE_MANUAL = 2048,
  TEST_MEMORY_WALKINGZERO_MANUAL = 4096,
  TEST_MEMORY_MOVINGINVERSION_MANUAL = 8192,
  TEST_MEMORY_FLOOD0_MANUAL = 16384,  // also the code of the manual one-byte-value test
  TEST_MEMORY_FLOOD1_MANUAL = 32768,
  TEST_MEMORY_CHECKBOARD_MANUAL = 65536,
  TEST_MEMORY_INVERSECHECKBOARD_MANUAL = 131072,
};

enum EnumDriveTests : int32_t {
  TEST_DRV_SEQUENTIAL_READ = 1,
  TEST_DRV_RANDOM_READ = 2,
  TEST_DRV_SEQUENTIAL_SEEK = 4,
  TEST_DRV_RANDOM_SEEK = 8,
  TEST_DRV_FUNNEL_SEEK = 16,
  TEST_DRV_QUICK = 32,
  TEST_DRV_SEQUENTIAL_READ_MANUAL = 1024,
  TEST_DRV_RANDOM_READ_MANUAL = 2048,
  TEST_DRV_SEQUENTIAL_SEEK_MANUAL = 4096,
  TEST_DRV_RANDOM_SEEK_MANUAL = 8192,
  TEST_DRV_FUNNEL_SEEK_MANUAL = 16384,
  TEST_DRV_QUICK_MANUAL = 32768,
};

// Plain values, not flags.
enum EnumVideoCardTests : int32_t {
  TEST_VIDEO_FILE_AVI = 1,
  TEST_VIDEO_FILE_MPEG1 = 2,
  TEST_VIDEO_FILE_MPEG2 = 3,
  TEST_VIDEO_MEMORY = 4,
};

enum EnumMonitorTests : int32_t {
  TEST_MON_COLOR = 1,
};

// Colour codes of the monitor tests.
enum EnumRGBColors : int32_t {
  TEST_MON_COLORRED = 1,
  TEST_MON_COLORGREEN = 2,
  TEST_MON_COLORBLUE = 4,
};

enum EnumSoundTestsConsts : int32_t {
  TEST_SND_MIDILEFT = 1,
  TEST_SND_MIDIRIGHT = 2,
  TEST_SND_MIDIBOTH = 4,
  TEST_SND_WAVLEFT = 8,
  TEST_SND_WAVRIGHT = 16,
  TEST_SND_WAVBOTH = 32,
  TEST_SND_SPEAKER = 64,
};

enum EnumSerialTests : int32_t {
  TEST_SERIAL_EXTERNALLOOP = 1,
};

enum EnumUSBTests : int32_t {
  TEST_USB_REMOVABLE = 1,
};

// Plain values, not flags.
enum EnumNETCARDSTests : int32_t {
  TEST_NETCARD_PING = 1,
  TEST_NETCARD_READ = 2,
  TEST_NETCARD_WRITE = 3,
};

// Type of CTestMain's TestMode setting.
enum EnumTestMode : int32_t {
  Silent = 0,
  Display = 1,
};

// Published with the library; no member uses it.
enum enumEventType : int32_t {
  EVENT_STATUS = 1,
  EVENT_COMPLETION = 2,
};

// The text shown for a result: "Not started" ... "Skipped"; TESTRES_OTHER and any value
// outside 0..7 give "".
HVX_EXPORT std::string ResultText(int32_t result);

}  // namespace hvxtest
