#include "remote_client/peer_allow_list.h"

#include <QString>
#include <QStringList>

namespace hvx::remoteclient {

std::optional<std::vector<QHostAddress>> parseAllowList(const std::string& text) {
  std::vector<QHostAddress> out;
  for (const QString& item : QString::fromStdString(text).split(',')) {
    QHostAddress address;
    if (!address.setAddress(item.trimmed()) || address.isNull()) return std::nullopt;
    out.push_back(address);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

bool bindReachesBeyondLoopback(const std::string& bindAddress) {
  QHostAddress address;
  if (!address.setAddress(QString::fromStdString(bindAddress))) return true;
  return !address.isLoopback();
}

bool peerAllowed(const std::vector<QHostAddress>& allowed, const QHostAddress& peer) {
  // An IPv4 peer reaching a listener on "::" arrives as ::ffff:a.b.c.d and is a.b.c.d; no other
  // two addresses are one (::1 is not 127.0.0.1).
  for (const QHostAddress& a : allowed)
    if (a.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4)) return true;
  return false;
}

}  // namespace hvx::remoteclient
