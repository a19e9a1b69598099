/*
 * Runs one loopback exchange. checkRequest validates the numbers, then runLoopback opens and
 * configures the line through SerialLine, fills a buffer with random bytes, and polls the
 * descriptor for writing and reading in the same loop until every byte has come back or the
 * deadline passes. Any failure is thrown as a SerialFailure that carries a status and a text;
 * success is a plain return. The deadline starts only after the port is open and configured, so
 * the time-out covers just the exchange.
 */
#include "outside/serial/loopback_test.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

#include "outside/serial/serial_failure.h"
#include "outside/serial/serial_line.h"

namespace hvx::serial {
namespace {

using Clock = std::chrono::steady_clock;

// Two uppercase hex digits with a prefix, so 10 becomes "0x0A"; "0xFF" plus its terminator fits
// the eight bytes.
std::string hexByte(unsigned char value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// The generator is seeded afresh on each call, so each run sends a different pattern, with every
// byte drawn from 0 to 255.
std::vector<unsigned char> randomBytes(size_t count) {
  std::random_device seed;
  std::mt19937 generator(seed());
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<unsigned char> bytes(count);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(byte(generator));
  return bytes;
}

// Every check ends at its first failure with kSerialWrongParameter, so only one fault is ever
// reported.
[[noreturn]] void wrong(const std::string& text) { throw SerialFailure(kSerialWrongParameter, text); }

}  // namespace

// Checks run in the order flag, rate, length, time-out. A bufferLen of 65537, for example, gives
// "Wrong buffer length: 65537 bytes (1 to 65536)".
void checkRequest(const LoopbackRequest& request) {
  if (request.flag != kDefaultFraming) wrong("Unsupported line settings flag: " + std::to_string(request.flag));
  if (request.baud <= 0) wrong("Wrong baud rate: " + std::to_string(request.baud));
  if (request.bufferLen <= 0 || request.bufferLen > kMaxBufferLen) {
    wrong("Wrong buffer length: " + std::to_string(request.bufferLen) + " bytes (1 to " +
          std::to_string(kMaxBufferLen) + ")");
  }
  if (request.timeOutMs <= 0) wrong("Wrong time-out: " + std::to_string(request.timeOutMs) + " ms");
}

void runLoopback(const LoopbackRequest& request) {
  // Checked here as well, so a direct call with bad numbers fails before any device is touched.
  checkRequest(request);
  const std::string where = request.portName + " at " + std::to_string(request.baud) + " baud";
  SerialLine line(request.device, request.portName, request.claim,
                  request.root != nullptr ? *request.root : platform::SysRoot::system());
  line.configure(request.baud);
  line.discardPending();
  // The time-out is the exchange's: opening the port, and making sure no other program holds
  // it (a look through every process's open files, slow on a busy machine), come before it.
  // 64-bit milliseconds: the longest time-out cannot wrap round.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(int64_t{request.timeOutMs});

  // After checkRequest the length is 1 to 65536, so the cast loses nothing.
  const size_t length = static_cast<size_t>(request.bufferLen);
  const std::vector<unsigned char> sent = randomBytes(length);
  std::vector<unsigned char> received(length);
  size_t written = 0, got = 0;

  // Sending and receiving go together, so that a long buffer cannot fill the loop and stall.
  while (got < length) {
    // Rounded up, so that the exchange never ends before its time-out.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // If sending has not finished, the failure blames sending; otherwise it reports how many bytes
    // came back.
    if (left <= 0) {
      if (written < length) {
        throw SerialFailure(kSerialTimeout, "Timed out on " + where + ": only " + std::to_string(written) + " of " +
                                                std::to_string(length) + " bytes could be sent within " +
                                                std::to_string(request.timeOutMs) + " ms");
      }
      // Nothing at all back usually means no loopback plug on the port.
      throw SerialFailure(kSerialTimeout, "Timed out on " + where + ": " + std::to_string(got) + " of " +
                                              std::to_string(length) + " bytes came back within " +
                                              std::to_string(request.timeOutMs) + " ms" +
                                              (got == 0 ? " (is the loopback plug fitted?)" : ""));
    }
    // POLLOUT is asked for only while bytes remain to send. Once all are written, a writable line
    // would otherwise wake poll at once on every round.
    pollfd watch{line.fd(), static_cast<short>(POLLIN | (written < length ? POLLOUT : 0)), 0};
    // Each wait is capped at one second, which also keeps the int cast in range. With 2500 ms
    // left, the call waits at most 1000 ms and the deadline is worked out again.
    const int ready = ::poll(&watch, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
    if (ready < 0) {
      // An interrupted poll is retried; the deadline check at the loop's top still bounds it.
      if (errno == EINTR) continue;
      throw SerialFailure(kSerialIoError, "Communication error on " + where + ": " + systemText(errno));
    }
    if (ready == 0) continue;
    if ((watch.revents & POLLOUT) != 0 && written < length) {
      // A write may take only part of the rest; written advances by what was taken, and EAGAIN or
      // EINTR just retries on the next round.
      const ssize_t n = ::write(line.fd(), sent.data() + written, length - written);
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        throw SerialFailure(kSerialIoError, "Cannot send on " + where + ": " + systemText(errno));
      }
      if (n > 0) written += static_cast<size_t>(n);
    }
    if ((watch.revents & POLLIN) != 0) {
      // Never more than the bytes still missing is read, so received cannot overflow.
      const ssize_t n = ::read(line.fd(), received.data() + got, length - got);
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        throw SerialFailure(kSerialIoError, "Cannot receive on " + where + ": " + systemText(errno));
      }
      if (n > 0) {
        // A wrong byte fails at once rather than after the time-out.
        for (size_t i = got; i < got + static_cast<size_t>(n); ++i) {
          // Only the bytes new to this read are compared: with got 10 and n 4, indexes 10 to 13.
          if (received[i] != sent[i]) {
            throw SerialFailure(kSerialDataMismatch, "Data received on " + where + " differs from the data sent at byte " +
                                                         std::to_string(i) + " (sent " + hexByte(sent[i]) +
                                                         ", received " + hexByte(received[i]) + ")");
          }
        }
        got += static_cast<size_t>(n);
      } else if (n == 0 && (watch.revents & (POLLERR | POLLHUP)) != 0) {
        throw SerialFailure(kSerialIoError, "Communication error on " + where + ": the line was hung up");
      }
    } else if ((watch.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      throw SerialFailure(kSerialIoError, "Communication error on " + where + ": the line was hung up");
    }
  }
}

}  // namespace hvx::serial
