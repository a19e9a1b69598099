#pragma once
// The test pages' check boxes: which boxes each kind of test page has, in the order the test
// starters map to tests, and the settings key prefix of their last-run ticks.
#include <cstdint>
#include <string>
#include <vector>

namespace hvx::desk {

enum class TestPageKind {
  kNone,
  kProcessor,   // 201
  kMemory,      // 202
  kHardDisk,    // 203
  kCdDvd,       // 204
  kFloppy,      // 205
  kVideo,       // 206
  kMonitor,     // 207
  kNetwork,     // 208
  kSound,       // 210
  kKeyboard,    // 211
  kMouse,       // 212
  kSerial,      // 213
  kUsb,         // 215
};

// The kind of a test page id; kNone for every page without test-box preparation.
TestPageKind testPageKindOf(int32_t pageId);

// TestBoxIDs: the ids of the kind's test boxes, in order (empty for keyboard and kNone).
const std::vector<std::string>& TestBoxIDs(TestPageKind kind);

// "HDD", "CD", "FDD" on the drive pages, "USB" on the USB page, "" elsewhere.
std::string testBoxKeyPrefix(TestPageKind kind);

// The settings section of the last-run ticks.
inline constexpr const char* kLastRunTestsSection = "LastRunTests";

// A stored last-run value ticks its box unless it is exactly "False".
inline bool lastRunTicks(const std::string& stored) { return stored != "False"; }

}  // namespace hvx::desk
