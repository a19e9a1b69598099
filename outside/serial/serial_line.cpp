/*
 * Opens one serial port for the loopback test, sets it to raw 8N1 at a requested rate, and puts
 * its earlier settings back when the object is destroyed. The constructor opens through
 * platform::openPort, refuses anything that is not a terminal, optionally takes the claim's lock,
 * saves the kernel line settings and makes the port exclusive. configure then rewrites the termios
 * settings, falling back to the kernel's custom rate when posixRate has no constant. Every failure
 * is thrown as SerialFailure: a console, a held or missing port is kSerialNoSuchPort, and a port
 * that cannot be set up is kSerialSetupFailed.
 */
#include "outside/serial/serial_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "outside/serial/serial_failure.h"

namespace hvx::serial {
namespace {

// Any rate not listed (14400, for example) gives nullopt, which sends configure down the
// custom-rate path.
std::optional<speed_t> posixRate(int32_t baud) {
  switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 1152000: return B1152000;
    case 1500000: return B1500000;
    case 2000000: return B2000000;
    case 2500000: return B2500000;
    case 3000000: return B3000000;
    case 3500000: return B3500000;
    case 4000000: return B4000000;
    default: return std::nullopt;
  }
}

}  // namespace

std::string systemText(int error) {
  // errno 0 means the caller has no system error to show, so a fixed text stands in for
  // strerror's.
  if (error == 0) return "no system error given";
  char buffer[256];
  return std::string(::strerror_r(error, buffer, sizeof buffer));
}

// For example, port "P" at "/dev/ttyS0" with EBUSY gives "P (/dev/ttyS0) is busy: another program
// is using it (" followed by the system text and ")".
std::string openFailureText(const std::string& portName, const std::string& device, int error) {
  const std::string port = portName + " (" + device + ")";
  std::string cause;
  switch (error) {
    case EACCES:
    case EPERM:
      cause = port + " cannot be opened: this user may not use it (serial ports are usually open to the "
                     "\"dialout\" group)";
      break;
    case EBUSY:
      cause = port + " is busy: another program is using it";
      break;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      cause = port + " is missing: no device answers at this port";
      break;
    case EIO:
      cause = port + " cannot be opened: the device does not respond";
      break;
    default:
      cause = port + " cannot be opened";
      break;
  }
  return cause + " (" + systemText(error) + ")";
}

SerialLine::SerialLine(const std::string& device, const std::string& portName, const platform::PortClaim* claim,
                       const platform::SysRoot& root)
    : portName_(portName) {
  // Resolved inside the system tree and looked at before anything is opened (opening some
  // devices acts on them): only a character device that is no console. Non-blocking: the open
  // must not wait for a carrier, nor any transfer for the line.
  std::string refusal;
  platform::PortOpenFailure failure = platform::PortOpenFailure::kNone;
  fd_ = platform::openPort(root, device, portName, O_RDWR, refusal, &failure);
  if (fd_ < 0) {
    // errno is saved at once so the calls that build the message cannot change it.
    const int error = errno;
    // A console or a port held elsewhere counts as no usable port, and something that is not a
    // port counts as a setup failure; in both cases openPort's own refusal text is used.
    if (failure == platform::PortOpenFailure::kConsole || failure == platform::PortOpenFailure::kHeld) {
      throw SerialFailure(kSerialNoSuchPort, refusal);
    }
    if (failure == platform::PortOpenFailure::kNotAPort) throw SerialFailure(kSerialSetupFailed, refusal);
    throw SerialFailure(kSerialNoSuchPort, openFailureText(portName, device, error));
  }
  // Only a terminal has termios settings for configure to change.
  if (!::isatty(fd_)) {
    ::close(fd_);
    // The destructor does not run when a constructor throws, so the descriptor is closed here
    // before the throw.
    fd_ = -1;
    throw SerialFailure(kSerialSetupFailed, portName + " (" + device + ") is not a serial port");
  }
  if (claim != nullptr && !claim->lockOpened(fd_, refusal)) {
    ::close(fd_);
    fd_ = -1;
    throw SerialFailure(kSerialNoSuchPort, refusal);
  }
  // Read before configure changes anything, so the destructor can restore it; an empty optional
  // means nothing is restored.
  saved_ = platform::KernelLineSettings::read(fd_);
  // Other programs (not the administrator's) cannot open the port while the test runs.
  ::ioctl(fd_, TIOCEXCL);
}

SerialLine::~SerialLine() {
  if (fd_ < 0) return;
  ::tcflush(fd_, TCIOFLUSH);
  if (saved_) saved_->apply(fd_);
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
}

void SerialLine::configure(int32_t baud) {
  // Starts from the current settings, so fields that are not set below keep their values.
  struct termios settings {};
  if (::tcgetattr(fd_, &settings) != 0) {
    throw SerialFailure(kSerialSetupFailed, "The settings of " + portName_ + " cannot be read (" + systemText(errno) + ")");
  }
  ::cfmakeraw(&settings);
  settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  // VMIN and VTIME of 0 make a read return at once with whatever has arrived, even nothing.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  const auto constant = posixRate(baud);
  if (constant) {
    ::cfsetispeed(&settings, *constant);
    ::cfsetospeed(&settings, *constant);
  }
  if (::tcsetattr(fd_, TCSANOW, &settings) != 0) {
    throw SerialFailure(kSerialSetupFailed, portName_ + " cannot be set to " + std::to_string(baud) +
                                                " baud, 8 data bits, no parity, 1 stop bit (" + systemText(errno) + ")");
  }
  // The custom rate is applied only after tcsetattr has already put the line in raw mode.
  if (constant) return;

  // A rate POSIX has no constant for (14400, 28800, 56000 ...): the kernel's custom rate.
  auto custom = platform::KernelLineSettings::read(fd_);
  if (!custom) {
    throw SerialFailure(kSerialSetupFailed, "The settings of " + portName_ + " cannot be read (" + systemText(errno) + ")");
  }
  custom->setCustomRate(static_cast<uint32_t>(baud));
  if (!custom->apply(fd_)) {
    throw SerialFailure(kSerialSetupFailed, portName_ + " cannot run at " + std::to_string(baud) + " baud (" +
                                                systemText(errno) + ")");
  }
  // The driver gives the nearest rate its clock allows; a UART link stands about 3 % of error.
  const auto actual = platform::KernelLineSettings::read(fd_);
  const double rate = actual ? static_cast<double>(actual->outputRate()) : 0.0;
  // For 14400 the accepted range is 13968 to 14832. A driver that gives 14423 passes and one that
  // gives 15000 is refused. A failed read gives a rate of 0, which is refused and named as 0.
  if (!actual || rate < baud * 0.97 || rate > baud * 1.03) {
    throw SerialFailure(kSerialSetupFailed, portName_ + " cannot run at " + std::to_string(baud) +
                                                " baud (the nearest rate it offers is " +
                                                std::to_string(static_cast<uint64_t>(rate)) + ")");
  }
}

// TCIOFLUSH drops both the input queue and the output queue.
void SerialLine::discardPending() { ::tcflush(fd_, TCIOFLUSH); }

}  // namespace hvx::serial
