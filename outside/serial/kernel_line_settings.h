#pragma once
// The kernel's own form of a terminal's settings (termios2), which carries any bit rate. Kept
// in a file of its own: the kernel's terminal header cannot share a unit with <termios.h>.
#include <array>
#include <cstdint>
#include <optional>

namespace hvx::serial {

class KernelLineSettings {
 public:
  static std::optional<KernelLineSettings> read(int fd);
  bool apply(int fd) const;

  // Both directions at `baud` bits per second, whether or not POSIX has a constant for it.
  void setCustomRate(uint32_t baud);
  uint32_t outputRate() const;
  uint32_t inputRate() const;
  bool usesCustomRate() const;

 private:
  alignas(8) std::array<unsigned char, 64> bytes_{};
};

}  // namespace hvx::serial
