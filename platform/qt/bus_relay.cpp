#include "platform/qt/bus_relay.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

namespace hvx::platform::qt {
namespace {

constexpr int kRetryMs = 100;            // a bus whose queue of connections is full is tried again
constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr std::size_t kLongestLine = 16 * 1024;   // no line of the hand-shake comes near it

// A value in a bus address, with its %XX escapes undone.
QByteArray unescaped(const QString& value) {
  return QByteArray::fromPercentEncoding(value.toUtf8());
}

// The key=value pairs of one address entry after its "kind:".
QByteArray valueOf(const QString& entry, const char* key) {
  for (const QString& pair : entry.section(QLatin1Char(':'), 1).split(QLatin1Char(',')))
    if (pair.section(QLatin1Char('='), 0, 0) == QLatin1String(key)) return unescaped(pair.section(QLatin1Char('='), 1));
  return {};
}

// The socket address of one unix:path= or unix:abstract= entry; false for anything else.
bool localSocket(const QString& entry, sockaddr_storage& storage, socklen_t& length) {
  if (!entry.startsWith(QLatin1String("unix:"))) return false;
  for (const char* key : {"path", "abstract"}) {
    const QByteArray value = valueOf(entry, key);
    const bool abstract = std::strcmp(key, "abstract") == 0;
    auto& address = reinterpret_cast<sockaddr_un&>(storage);
    const std::size_t room = sizeof address.sun_path - 1;
    if (value.isEmpty() || static_cast<std::size_t>(value.size()) > room) continue;
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), value.constData(), value.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + value.size() + 1);
    return true;
  }
  return false;
}

// The socket address of one tcp: entry whose host is a numeric address; false for anything else
// (a host name would have to be looked up, which may wait on the network).
bool numericTcp(const QString& entry, sockaddr_storage& storage, socklen_t& length) {
  if (!entry.startsWith(QLatin1String("tcp:"))) return false;
  const QByteArray host = valueOf(entry, "host");
  bool numeric = false;
  const uint port = valueOf(entry, "port").toUInt(&numeric);
  if (!numeric || port == 0 || port > 65535) return false;
  storage = sockaddr_storage{};
  auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
  auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
  if (::inet_pton(AF_INET, host.constData(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<uint16_t>(port));
    length = sizeof v4;
    return true;
  }
  if (::inet_pton(AF_INET6, host.constData(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<uint16_t>(port));
    length = sizeof v6;
    return true;
  }
  return false;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The joining program's side of the hand-shake: one NUL byte, then lines that end in CR LF up to
// BEGIN; messages after it. Every line goes on to the bus but the offer to pass descriptors,
// which the door refuses itself, as a bus that cannot pass them does.
class HandShake {
 public:
  // Appends what of `data` goes on to the bus to `toBus` and the door's own answers to
  // `toClient`; false when a line runs on past any line of the hand-shake.
  bool take(const char* data, std::size_t size, std::string& toBus, std::string& toClient) {
    std::size_t at = 0;
    if (!nulPassed_ && at < size) {
      toBus += data[at++];
      nulPassed_ = true;
    }
    while (at < size && !begun_) {
      line_ += data[at++];
      if (line_.size() > kLongestLine) return false;
      if (!line_.ends_with("\r\n")) continue;
      if (line_ == "NEGOTIATE_UNIX_FD\r\n") {
        toClient += "ERROR descriptors do not pass\r\n";
      } else {
        begun_ = line_ == "BEGIN\r\n";
        toBus += line_;
      }
      line_.clear();
    }
    toBus.append(data + at, size - at);
    return true;
  }
  bool begun() const { return begun_; }

 private:
  bool nulPassed_ = false;
  bool begun_ = false;
  std::string line_;
};

}  // namespace

std::unique_ptr<BusRelay> BusRelay::toBus(const QString& busAddress, std::chrono::milliseconds joinBound,
                                          Ended ended) {
  std::unique_ptr<BusRelay> relay(new BusRelay);
  for (const QString& entry : busAddress.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    Target target;
    const QString trimmed = entry.trimmed();
    if (localSocket(trimmed, target.address, target.length) || numericTcp(trimmed, target.address, target.length))
      relay->targets_.push_back(target);
  }
  if (relay->targets_.empty()) return nullptr;
  relay->deadline_ = std::chrono::steady_clock::now() + joinBound;
  relay->ended_ = std::move(ended);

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

bool BusRelay::stopRequested() const {
  pollfd stop{stop_[0], POLLIN, 0};
  return ::poll(&stop, 1, 0) > 0;
}

// 0 once the join's bound has passed; -1 (no bound) once the bus has answered.
int BusRelay::msUntilDeadline() const {
  if (joined_) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void BusRelay::run() {
  int client = acceptOwn();
  closeFd(listener_);
  int bus = client >= 0 ? connectBus() : -1;
  // Told unless the joining program left first (it let the bus go) or the door was closed.
  const bool busEnded = client >= 0 && (bus < 0 || pass(client, bus));
  closeFd(bus);
  closeFd(client);
  if (ended_ && busEnded && !stopRequested()) ended_(joined_);
}

int BusRelay::acceptOwn() {
  for (;;) {
    const int wait = msUntilDeadline();
    if (wait == 0) return -1;
    pollfd waits[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(waits, 2, wait) < 0 && errno != EINTR) return -1;
    if (waits[1].revents != 0) return -1;
    if (!(waits[0].revents & POLLIN)) continue;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) continue;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid == ::getpid()) return client;
    ::close(client);   // another program's: never passed to the bus under our name
  }
}

// A connection under way to the first bus that takes it (a TCP connection completes in pass()).
int BusRelay::connectBus() {
  for (;;) {
    bool full = false;
    for (const Target& target : targets_) {
      int bus = ::socket(target.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (bus < 0) return -1;
      if (::connect(bus, reinterpret_cast<const sockaddr*>(&target.address), target.length) == 0 ||
          errno == EINPROGRESS)
        return bus;
      full = full || errno == EAGAIN;
      ::close(bus);
    }
    // No bus there, or its queue of new connections is full: that one is tried again shortly,
    // unless stopped or out of time.
    const int wait = msUntilDeadline();
    pollfd stop{stop_[0], POLLIN, 0};
    if (!full || wait == 0 || ::poll(&stop, 1, std::min(kRetryMs, wait)) > 0) return -1;
  }
}

bool BusRelay::pass(int client, int bus) {
  // Bytes from us to the bus (up) and from the bus to us (down), each waiting in its own buffer.
  struct Way {
    int from, to;
    std::string pending;
  };
  Way up{client, bus, {}}, down{bus, client, {}};
  HandShake handShake;
  std::vector<char> chunk(kBufferBytes);
  for (;;) {
    pollfd waits[3] = {{client, 0, 0}, {bus, 0, 0}, {stop_[0], POLLIN, 0}};
    if (up.pending.size() < kBufferBytes) waits[0].events |= POLLIN;
    if (!down.pending.empty()) waits[0].events |= POLLOUT;
    if (down.pending.size() < kBufferBytes) waits[1].events |= POLLIN;
    if (!up.pending.empty()) waits[1].events |= POLLOUT;
    const int wait = msUntilDeadline();
    if (wait == 0) return true;   // the bus has not answered the join in time: let go
    if (::poll(waits, 3, wait) < 0) {
      if (errno == EINTR) continue;
      return true;
    }
    if (waits[2].revents != 0) return false;
    for (Way* way : {&up, &down}) {
      const bool fromBus = way == &down;
      const pollfd& in = waits[fromBus ? 1 : 0];
      if ((in.revents & POLLERR) || ((in.revents & POLLHUP) && !(in.events & POLLIN))) return fromBus;
      if ((in.revents & (POLLIN | POLLHUP)) && way->pending.size() < kBufferBytes) {
        const ssize_t got = ::recv(way->from, chunk.data(), chunk.size(), 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return fromBus;   // one side left
        if (got > 0 && way == &up && !handShake.begun()) {
          if (!handShake.take(chunk.data(), static_cast<std::size_t>(got), up.pending, down.pending)) return false;
        } else if (got > 0) {
          // The bus's first word after the hand-shake is its answer to the join.
          if (fromBus && handShake.begun()) joined_ = true;
          way->pending.append(chunk.data(), static_cast<std::size_t>(got));
        }
      }
    }
    for (Way* way : {&up, &down}) {   // sent at once where the other side takes it
      if (way->pending.empty()) continue;
      const ssize_t sent = ::send(way->to, way->pending.data(), way->pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent < 0 && errno != EAGAIN && errno != EINTR && errno != ENOTCONN) return way->to == bus;
      if (sent > 0) way->pending.erase(0, static_cast<std::size_t>(sent));
    }
  }
}

}  // namespace hvx::platform::qt
