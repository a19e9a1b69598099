#include "nictest/host_lookup.h"

#include <arpa/inet.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace hvx::nic {

std::optional<in_addr_t> resolveWithin(const std::string& host, int timeoutMs, const HostLookup& lookup) {
  // A dotted address needs no resolver.
  in_addr address{};
  if (inet_aton(host.c_str(), &address) != 0) return address.s_addr;

  // Shared with the lookup's thread, which may outlive this call.
  struct Answer {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    std::optional<in_addr_t> address;
  };
  auto answer = std::make_shared<Answer>();
  try {
    std::thread([answer, host, lookup] {
      std::optional<in_addr_t> found;
      try {
        found = lookup(host);
      } catch (...) {
      }
      std::lock_guard lock(answer->mutex);
      answer->address = found;
      answer->done = true;
      answer->ready.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;   // no thread to spare: no answer within any time
  }
  std::unique_lock lock(answer->mutex);
  if (!answer->ready.wait_for(lock, std::chrono::milliseconds(std::max(1, timeoutMs)), [&] { return answer->done; })) {
    return std::nullopt;
  }
  return answer->address;
}

}  // namespace hvx::nic
