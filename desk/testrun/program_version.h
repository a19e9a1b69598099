#pragma once
// The program's version: written into batch files, shown by the splash and About windows and
// compared in the remote version handshake.
#include <cstdint>
#include <string>

namespace hvx::desk {

inline constexpr int32_t kVersionMajor = 3;
inline constexpr int32_t kVersionMinor = 5;
inline constexpr int32_t kVersionRevision = 3;

// "3.5.3": major, minor and revision in decimal without leading zeros.
inline std::string ProgramVersionText() {
  return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." + std::to_string(kVersionRevision);
}

}  // namespace hvx::desk
