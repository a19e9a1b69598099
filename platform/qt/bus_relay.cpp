#include "platform/qt/bus_relay.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace hvx::platform::qt {
namespace {

constexpr int kRetryMs = 100;            // a bus whose queue of connections is full is tried again
constexpr std::size_t kBufferBytes = 64 * 1024;

// A value in a bus address, with its %XX escapes undone.
QByteArray unescaped(const QString& value) {
  return QByteArray::fromPercentEncoding(value.toUtf8());
}

// The socket address of one unix:path= or unix:abstract= entry; false for anything else.
bool localSocket(const QString& entry, sockaddr_un& address, socklen_t& length) {
  if (!entry.startsWith(QLatin1String("unix:"))) return false;
  for (const QString& pair : entry.mid(5).split(QLatin1Char(','))) {
    const QString key = pair.section(QLatin1Char('='), 0, 0);
    const QByteArray value = unescaped(pair.section(QLatin1Char('='), 1));
    const bool abstract = key == QLatin1String("abstract");
    if (!abstract && key != QLatin1String("path")) continue;
    const std::size_t room = sizeof address.sun_path - 1;
    if (value.isEmpty() || static_cast<std::size_t>(value.size()) > room) return false;
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), value.constData(), value.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + value.size() + 1);
    return true;
  }
  return false;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::unique_ptr<BusRelay> BusRelay::toBus(const QString& busAddress) {
  std::unique_ptr<BusRelay> relay(new BusRelay);
  for (const QString& entry : busAddress.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    Target target;
    if (localSocket(entry.trimmed(), target.address, target.length)) relay->targets_.push_back(target);
  }
  if (relay->targets_.empty()) return nullptr;

  // An abstract socket leaves no file behind, whatever ends the program; the connection it takes
  // is checked to come from this process.
  const QByteArray name = QByteArrayLiteral("hvx-bus-") + QByteArray::number(::getpid()) + '-' +
                          QByteArray::number(QRandomGenerator::system()->generate64(), 16);
  sockaddr_un own{};
  own.sun_family = AF_UNIX;
  std::memcpy(own.sun_path + 1, name.constData(), name.size());
  relay->listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (relay->listener_ < 0 || ::pipe2(relay->stop_, O_CLOEXEC | O_NONBLOCK) != 0 ||
      ::bind(relay->listener_, reinterpret_cast<sockaddr*>(&own),
             static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + 1)) != 0 ||
      ::listen(relay->listener_, 1) != 0)
    return nullptr;
  relay->address_ = QStringLiteral("unix:abstract=") + QString::fromLatin1(name);
  relay->thread_ = std::thread([r = relay.get()] { r->run(); });
  return relay;
}

BusRelay::~BusRelay() {
  if (thread_.joinable()) {
    const char stop = 1;
    [[maybe_unused]] const ssize_t told = ::write(stop_[1], &stop, 1);
    thread_.join();   // the thread waits only in poll, with the stop among what it waits for
  }
  closeFd(listener_);
  closeFd(stop_[0]);
  closeFd(stop_[1]);
}

bool BusRelay::stopped(short events) const { return (events & (POLLIN | POLLHUP | POLLERR)) != 0; }

void BusRelay::run() {
  int client = acceptOwn();
  closeFd(listener_);
  if (client < 0) return;
  int bus = connectBus();
  if (bus >= 0) pass(client, bus);
  closeFd(bus);
  closeFd(client);
}

int BusRelay::acceptOwn() {
  for (;;) {
    pollfd waits[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0 && errno != EINTR) return -1;
    if (stopped(waits[1].revents)) return -1;
    if (!(waits[0].revents & POLLIN)) continue;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) continue;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid == ::getpid()) return client;
    ::close(client);   // another program's: never passed to the bus under our name
  }
}

int BusRelay::connectBus() {
  for (;;) {
    bool full = false;
    for (const Target& target : targets_) {
      int bus = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (bus < 0) return -1;
      if (::connect(bus, reinterpret_cast<const sockaddr*>(&target.address), target.length) == 0) return bus;
      full = full || errno == EAGAIN;
      ::close(bus);
    }
    // No bus there, or its queue of new connections is full: that one is tried again shortly,
    // unless stopped.
    pollfd stop{stop_[0], POLLIN, 0};
    if (!full || ::poll(&stop, 1, kRetryMs) > 0) return -1;
  }
}

void BusRelay::pass(int client, int bus) {
  // Bytes from us to the bus (up) and from the bus to us (down), each in a buffer of its own.
  struct Way {
    int from, to;
    std::vector<char> bytes = std::vector<char>(kBufferBytes);
    std::size_t start = 0, end = 0;
  };
  Way up{client, bus}, down{bus, client};
  for (;;) {
    pollfd waits[3] = {{client, 0, 0}, {bus, 0, 0}, {stop_[0], POLLIN, 0}};
    if (up.end < up.bytes.size()) waits[0].events |= POLLIN;
    if (down.start < down.end) waits[0].events |= POLLOUT;
    if (down.end < down.bytes.size()) waits[1].events |= POLLIN;
    if (up.start < up.end) waits[1].events |= POLLOUT;
    if (::poll(waits, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (stopped(waits[2].revents)) return;
    for (Way* way : {&up, &down}) {
      const pollfd& in = waits[way == &up ? 0 : 1];
      if ((in.revents & (POLLIN | POLLHUP | POLLERR)) && way->end < way->bytes.size()) {
        const ssize_t got = ::recv(way->from, way->bytes.data() + way->end, way->bytes.size() - way->end, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return;   // one side left
        if (got > 0) way->end += static_cast<std::size_t>(got);
      }
      if (way->start < way->end) {   // sent at once where the other side takes it
        const ssize_t sent = ::send(way->to, way->bytes.data() + way->start, way->end - way->start,
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno != EAGAIN && errno != EINTR) return;
        if (sent > 0) way->start += static_cast<std::size_t>(sent);
        if (way->start == way->end) way->start = way->end = 0;
      }
    }
  }
}

}  // namespace hvx::platform::qt
