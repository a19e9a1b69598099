#pragma once
// A scripted tested computer for the cases the real one never produces: silence, a drop in the
// middle of a run, bad magic, huge or negative lengths and counts, late and unasked answers. It
// writes and reads frames with code of its own, so a fault in the product's framing cannot hide
// behind the same fault here. Loopback only.
#include <QByteArray>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace hvx::desk::remote::testing {

class FaultPeer {
 public:
  using Frame = std::pair<int32_t, std::vector<uint8_t>>;
  FaultPeer();
  ~FaultPeer();

  // Listens on 127.0.0.1 at a free port (the controller in client mode connects to it).
  uint16_t listen();
  // Connects to a controller listening on 127.0.0.1 (server mode).
  bool connectTo(uint16_t port);

  // "HVXR", type, length, body: the frame as the wire form describes it.
  void send(int32_t type, const std::vector<uint8_t>& body);
  void sendRaw(const QByteArray& bytes);
  // Closes the connection at once.
  void drop();
  // Closes it with a reset, as a peer does that leaves what it was sent unread.
  void reset();
  bool connected() const;

  // Takes nothing more of what the other side sends: it piles up in the kernel, and the other
  // side's own sending stalls once the kernel's buffers are full.
  void stopReading();
  // Takes again what the other side sends, what piled up first.
  void readAgain();
  // Bytes taken of what the other side sent so far.
  qint64 receivedBytes() const { return receivedBytes_; }
  // Writes `bytes` unless more than `ahead` bytes of its own still wait to be taken by the
  // kernel; true when it wrote them.
  bool sendWhileTaken(const QByteArray& bytes, qint64 ahead);
  // Bytes the kernel has taken from this peer so far.
  qint64 taken() const { return taken_; }

  // Called for every whole frame received; the script answers from here.
  std::function<void(const Frame&)> onFrame;
  const std::vector<Frame>& received() const { return received_; }
  // Frames received of one type.
  std::vector<std::vector<uint8_t>> bodiesOf(int32_t type) const;

 private:
  void attach(QTcpSocket* socket);
  void read();

  QTcpServer server_;
  QPointer<QTcpSocket> socket_;
  QByteArray pending_;
  std::vector<Frame> received_;
  qint64 taken_ = 0;
  qint64 receivedBytes_ = 0;
};

// Four bytes little-endian, for bodies written by hand.
std::vector<uint8_t> le(std::initializer_list<int32_t> values);
std::vector<uint8_t> str(const std::string& ascii);
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b);
// One record of a test request (its kind and length first): a network copy test, code 2 (read)
// or 3 (write), from `source` to `destination`, once, on the first adapter listed.
std::vector<uint8_t> copyRecord(int32_t code, const std::string& source, const std::string& destination);

// A loopback port that is free now and that the kernel never hands out by itself.
uint16_t freePort();

// Pumps events until `done` holds or `ms` have passed; true when it held. The default bound is
// generous: the tests run in parallel under sanitizers on a shared machine.
bool pumpUntil(const std::function<bool()>& done, int ms = 30000);

// The earliest a time-out of `ms` may fire: Qt's default (coarse) timers may fire up to 5% early.
inline int earliestFiring(int ms) { return ms - ms / 20; }

}  // namespace hvx::desk::remote::testing
