#pragma once
// A host-name lookup that gives up after a time limit: the system resolver may take several
// seconds per name server, far longer than the ping that asked for it is allowed.
#include <netinet/in.h>

#include <functional>
#include <optional>
#include <string>

namespace hvx::nic {

using HostLookup = std::function<std::optional<in_addr_t>(const std::string&)>;

// lookup(host) if it answers within timeoutMs (at least 1), else nullopt at once. A lookup
// still running then finishes on its own thread and its answer is dropped.
std::optional<in_addr_t> resolveWithin(const std::string& host, int timeoutMs, const HostLookup& lookup);

}  // namespace hvx::nic
