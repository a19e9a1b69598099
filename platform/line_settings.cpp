/*
 * Keeps the kernel's termios2 record as 64 raw bytes, read with TCGETS2 and written with TCSETS2,
 * and view reinterprets those bytes for each access.
 */
#include "platform/line_settings.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstring>

namespace hvx::platform {
namespace {

static_assert(sizeof(struct termios2) <= 64, "termios2 must fit the settings buffer");

struct termios2* view(std::array<unsigned char, 64>& bytes) { return reinterpret_cast<struct termios2*>(bytes.data()); }
const struct termios2* view(const std::array<unsigned char, 64>& bytes) {
  return reinterpret_cast<const struct termios2*>(bytes.data());
}

}  // namespace

std::optional<KernelLineSettings> KernelLineSettings::read(int fd) {
  KernelLineSettings settings;
  if (::ioctl(fd, TCGETS2, view(settings.bytes_)) != 0) return std::nullopt;
  return settings;
}

bool KernelLineSettings::apply(int fd) const {
  struct termios2 copy;
  std::memcpy(&copy, view(bytes_), sizeof copy);
  return ::ioctl(fd, TCSETS2, &copy) == 0;
}

void KernelLineSettings::setCustomRate(uint32_t baud) {
  struct termios2* t = view(bytes_);
  // The output rate bits and the input rate bits shifted by IBSHIFT are both cleared and set to
  // BOTHER, so the kernel takes c_ispeed and c_ospeed as plain numbers.
  t->c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t->c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t->c_ispeed = baud;
  t->c_ospeed = baud;
}

uint32_t KernelLineSettings::outputRate() const { return view(bytes_)->c_ospeed; }
uint32_t KernelLineSettings::inputRate() const { return view(bytes_)->c_ispeed; }
// Only the output half of c_cflag decides; the input rate bits are not looked at.
bool KernelLineSettings::usesCustomRate() const { return (view(bytes_)->c_cflag & CBAUD) == BOTHER; }

}  // namespace hvx::platform
