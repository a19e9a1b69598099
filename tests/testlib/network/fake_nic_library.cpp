// A stand-in for libHalvexNICTest.so that answers from FakeNicState: adapter names, one
// address for every adapter, and echo results, without touching the network.
#include <cstring>

#include "nictest/halvex_nic.h"
#include "tests/testlib/network/fake_nic_state.h"

namespace {

// The one state every entry point reads and writes; it lasts for the whole process, so tests call
// reset() to start clean.
FakeNicState state;

// The index is unsigned, so this one comparison rejects every index past the last name.
bool inList(uint32_t index) { return index < state.names.size(); }

}  // namespace

// Exported with an unmangled name so the test program reaches this same object through the
// declaration in fake_nic_state.h.
extern "C" FakeNicState* FakeNic_State() { return &state; }

HVX_EXTERN_C int32_t HVXNetOpen(int32_t) { return NET_RESULT_OK; }
HVX_EXTERN_C int32_t HVXNetClose() { return NET_RESULT_OK; }

// The count is the number of names only when countResult is NET_RESULT_OK, otherwise 0; with the
// default names it is 2.
HVX_EXTERN_C int32_t HVXNetGetCount(int32_t* count) {
  *count = state.countResult == NET_RESULT_OK ? static_cast<int32_t>(state.names.size()) : 0;
  return state.countResult;
}

// Writes the name and its NUL only, leaving the rest of the caller's buffer as it was.
HVX_EXTERN_C int32_t HVXNetGetName(uint32_t index, char* name) {
  // Recorded before the range check, so out-of-range indexes appear in nameQueries too.
  state.nameQueries.push_back(index);
  if (!inList(index)) return NET_RESULT_FAIL;
  // The name is written even when nameResult is a failure.
  std::memcpy(name, state.names[index].c_str(), state.names[index].size() + 1);
  return state.nameResult;
}

HVX_EXTERN_C int32_t HVXNetGetType(uint32_t index, int32_t* type, char* text) {
  if (!inList(index)) return NET_RESULT_FAIL;
  *type = state.names[index] == "lo" ? 2 : 1;
  if (text != nullptr) std::strcpy(text, *type == 2 ? "Loopback" : "Ethernet");
  return NET_RESULT_OK;
}

HVX_EXTERN_C int32_t HVXNetGetIPList(uint32_t index, IP_ADDR_STRING* address) {
  state.ipQueries.push_back(index);
  // An index past the list fails with NET_RESULT_FAIL when ipResult is OK; otherwise ipResult
  // itself is returned.
  if (!inList(index) || state.ipResult != NET_RESULT_OK) return state.ipResult == NET_RESULT_OK ? NET_RESULT_FAIL : state.ipResult;
  IP_ADDR_STRING entry{};
  // The entry is zeroed and one byte is kept back, so both strings stay terminated.
  std::strncpy(entry.IpAddress, state.ip.c_str(), sizeof entry.IpAddress - 1);
  std::strncpy(entry.IpMask, "255.255.255.0", sizeof entry.IpMask - 1);
  *address = entry;
  return NET_RESULT_OK;
}

HVX_EXTERN_C int32_t HVXNetIcmpPermitted() { return state.icmpPermitted; }

HVX_EXTERN_C int32_t HVXNetPing(const PingRequest* request, PingReply* reply) {
  // Stored before onPing runs, so the number passed is this echo's position counted from 1.
  state.pings.push_back(*request);
  const int number = static_cast<int>(state.pings.size());
  if (state.onPing) state.onPing(number);
  const size_t i = state.pings.size() - 1;
  // Echoes past the end of pingResults answer NET_RESULT_OK.
  const int32_t result = i < state.pingResults.size() ? state.pingResults[i] : NET_RESULT_OK;
  std::strcpy(reply->Address, result == NET_RESULT_OK ? request->Host : "0.0.0.0");
  reply->RoundTrip = 0;
  return result;
}
