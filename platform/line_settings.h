#pragma once
// A terminal's settings in the kernel's own form (termios2), which carries any bit rate: what a
// probe or test saves when it opens a port and puts back when it closes it. Kept
// in a file of its own: the kernel's terminal header cannot share a unit with <termios.h>.
#include <array>
#include <cstdint>
#include <optional>

namespace hvx::platform {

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

}  // namespace hvx::platform
