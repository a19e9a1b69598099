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
  for (const QHostAddress& a : allowed)
    if (a.isEqual(peer, QHostAddress::TolerantConversion)) return true;
  return false;
}

}  // namespace hvx::remoteclient
