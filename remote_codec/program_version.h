#pragma once
// The program's version, the one place it is written: batch files carry it, the splash and
// About windows show it and the remote version handshake compares it.
#include <cstdint>
#include <string>

namespace hvx::remote_codec {

inline constexpr int32_t kVersionMajor = 3;
inline constexpr int32_t kVersionMinor = 5;
inline constexpr int32_t kVersionRevision = 3;

// "3.5.3": major, minor and revision in decimal without leading zeros.
inline std::string ProgramVersionText() {
  return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." + std::to_string(kVersionRevision);
}

// The version as the remote handshake sends it: 0x00MMmmrr.
inline constexpr int32_t kVersionNumber = kVersionMajor << 16 | kVersionMinor << 8 | kVersionRevision;

}  // namespace hvx::remote_codec
