/*
 * Serves the adapter list through index-based getters that fill buffers the caller provides and
 * return NET_RESULT_OK or NET_RESULT_FAIL. open reads the interface addresses and /sys/class/net
 * once and caches the adapters. Later opens only raise a count, and close drops the cache when
 * that count returns to zero. Each getter takes the mutex and looks its row up with find, so rows
 * exist only while the list is open. getDynamicInfo reads the counters fresh on each call.
 */
#include "nictest/adapter_list.h"

#include <algorithm>
#include <cstring>

namespace hvx::nic {

// Copies at most capacity − 1 bytes and always terminates the text: copying "Ethernet" into a
// 5-byte buffer leaves "Ethe". A null buffer or a zero capacity is left untouched.
void copyText(char* buffer, size_t capacity, std::string_view text) {
  if (buffer == nullptr || capacity == 0) return;
  const size_t length = std::min(text.size(), capacity - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

int32_t AdapterList::open() {
  std::lock_guard lock(mutex_);
  ++openers_;
  // Each call counts as one opener. When rows are already cached they are reused without being
  // read again.
  if (adapters_) return NET_RESULT_OK;
  const auto addresses = source_.read();
  const platform::SysRoot& sys = root();
  // Fails only when both sources are missing. With just the address list, or just sysfs,
  // readAdapters still builds rows.
  if (!addresses && !sys.isDirectory("/sys/class/net")) return NET_RESULT_FAIL;
  adapters_ = readAdapters(sys, addresses);
  return NET_RESULT_OK;
}

int32_t AdapterList::close() {
  std::lock_guard lock(mutex_);
  if (openers_ > 0) --openers_;
  // The count never goes below zero. When it reaches zero the rows are dropped, and the next open
  // reads them afresh.
  if (openers_ == 0) adapters_.reset();
  return NET_RESULT_OK;
}

int AdapterList::openers() const {
  std::lock_guard lock(mutex_);
  return openers_;
}

// Takes no lock of its own: every caller holds mutex_ while it uses the returned pointer, which
// points into adapters_.
const Adapter* AdapterList::find(uint32_t index) const {
  if (!adapters_ || index >= adapters_->size()) return nullptr;
  return &(*adapters_)[index];
}

int32_t AdapterList::getCount(int32_t* count) const {
  std::lock_guard lock(mutex_);
  if (count == nullptr) return NET_RESULT_FAIL;
  const size_t rows = adapters_ ? adapters_->size() : 0;
  *count = static_cast<int32_t>(std::min<size_t>(rows, INT32_MAX));
  // An empty or unopened list writes 0 and fails.
  return rows > 0 ? NET_RESULT_OK : NET_RESULT_FAIL;
}

int32_t AdapterList::getName(uint32_t index, char* name) const {
  std::lock_guard lock(mutex_);
  const Adapter* adapter = find(index);
  if (adapter == nullptr || name == nullptr) return NET_RESULT_FAIL;
  copyText(name, kNetNameBuffer, adapter->name);
  // The name is copied even when it is empty, but an empty name fails.
  return adapter->name.empty() ? NET_RESULT_FAIL : NET_RESULT_OK;
}

int32_t AdapterList::getMac(uint32_t index, char* mac) const {
  std::lock_guard lock(mutex_);
  const Adapter* adapter = find(index);
  if (adapter == nullptr || mac == nullptr) return NET_RESULT_FAIL;
  copyText(mac, kNetMacBuffer, adapter->mac);
  // Loopback interfaces and interfaces without a hardware address have an empty mac, so the buffer
  // gets an empty string and the call fails.
  return adapter->mac.empty() ? NET_RESULT_FAIL : NET_RESULT_OK;
}

int32_t AdapterList::getType(uint32_t index, int32_t* type, char* text) const {
  std::lock_guard lock(mutex_);
  const Adapter* adapter = find(index);
  if (adapter == nullptr || type == nullptr || adapter->type == kIfTypeUnknown) return NET_RESULT_FAIL;
  // Only Ethernet (1) and Loopback (2) get numbers of their own. Every other known type, wireless
  // and tunnels included, reports 0 and "Other".
  int32_t number = 0;
  const char* name = "Other";
  if (adapter->type == kIfTypeEthernet) {
    number = 1;
    name = "Ethernet";
  } else if (adapter->type == kIfTypeLoopback) {
    number = 2;
    name = "Loopback";
  }
  *type = number;
  // text may be null, and copyText then writes nothing.
  copyText(text, kNetTypeTextBuffer, name);
  return NET_RESULT_OK;
}

int32_t AdapterList::getSpeed(uint32_t index, int32_t* megabits) const {
  std::lock_guard lock(mutex_);
  const Adapter* adapter = find(index);
  if (adapter == nullptr || megabits == nullptr) return NET_RESULT_FAIL;
  *megabits = static_cast<int32_t>(adapter->speedMbps);
  return NET_RESULT_OK;
}

int32_t AdapterList::getIpList(uint32_t index, IP_ADDR_STRING* address) const {
  std::lock_guard lock(mutex_);
  const Adapter* adapter = find(index);
  if (adapter == nullptr || address == nullptr || adapter->ipv4.empty()) return NET_RESULT_FAIL;
  // Only the first IPv4 address and its mask are reported. Zero-initialising the entry leaves its
  // other fields zero.
  IP_ADDR_STRING entry{};
  copyText(entry.IpAddress, sizeof entry.IpAddress, adapter->ipv4);
  copyText(entry.IpMask, sizeof entry.IpMask, adapter->netmask);
  *address = entry;
  return NET_RESULT_OK;
}

int32_t AdapterList::getState(uint32_t index, int32_t* state, char* text) const {
  std::lock_guard lock(mutex_);
  const Adapter* adapter = find(index);
  if (adapter == nullptr || state == nullptr) return NET_RESULT_FAIL;
  // adminStatus is -1 when the interface flags could not be read, and that case writes 0 and
  // "Error" and fails.
  switch (adapter->adminStatus) {
    case 0:
      *state = 0;
      copyText(text, kNetStateTextBuffer, "Disabled");
      return NET_RESULT_OK;
    case 1:
      *state = 1;
      copyText(text, kNetStateTextBuffer, "Enabled");
      return NET_RESULT_OK;
    default:
      *state = 0;
      copyText(text, kNetStateTextBuffer, "Error");
      return NET_RESULT_FAIL;
  }
}

int32_t AdapterList::getStatus(uint32_t index, int32_t* status, char* text) const {
  static constexpr const char* kTexts[] = {"Non Operational", "Unreachable", "Disconnected",
                                           "Connecting",      "Connected",   "Operational"};
  std::lock_guard lock(mutex_);
  const Adapter* adapter = find(index);
  if (adapter == nullptr || status == nullptr) return NET_RESULT_FAIL;
  // An unknown operStatus of -1 lies outside 0–5 and is reported as 0 with "Error". A value in
  // range indexes kTexts directly, so 3 gives "Connecting".
  if (adapter->operStatus < kOperNonOperational || adapter->operStatus > kOperOperational) {
    *status = 0;
    copyText(text, kNetStatusTextBuffer, "Error");
    return NET_RESULT_FAIL;
  }
  *status = adapter->operStatus;
  copyText(text, kNetStatusTextBuffer, kTexts[adapter->operStatus]);
  return NET_RESULT_OK;
}

int32_t AdapterList::getDynamicInfo(uint32_t index, uint32_t* counters) const {
  std::lock_guard lock(mutex_);
  const Adapter* adapter = find(index);
  if (adapter == nullptr || counters == nullptr) return NET_RESULT_FAIL;
  // Reads the statistics now rather than from the cache, so an interface that has gone since open
  // fails here.
  const auto now = readCounters(root(), adapter->name);
  if (!now) return NET_RESULT_FAIL;
  // Writes all 11 counters, so the caller's array must hold that many.
  std::copy(now->begin(), now->end(), counters);
  return NET_RESULT_OK;
}

}  // namespace hvx::nic
