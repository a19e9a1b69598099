#pragma once
// Which controllers the tested computer serves when it listens beyond this computer: only the
// addresses named with --allow. Listening on loopback needs no list.
#include <QHostAddress>
#include <optional>
#include <string>
#include <vector>

namespace hvx::remoteclient {

// "ADDRESS[,ADDRESS...]": IPv4 or IPv6 addresses, no names (a name could change its address).
// nullopt when an item is not an address or the list is empty.
std::optional<std::vector<QHostAddress>> parseAllowList(const std::string& text);

// True when a listener bound at `bindAddress` can be reached from other computers.
bool bindReachesBeyondLoopback(const std::string& bindAddress);

// True when `peer` is one of `allowed`. An IPv4 peer seen through an IPv6 socket
// (::ffff:a.b.c.d) is its IPv4 address; otherwise IPv4 and IPv6 addresses never match.
bool peerAllowed(const std::vector<QHostAddress>& allowed, const QHostAddress& peer);

}  // namespace hvx::remoteclient
