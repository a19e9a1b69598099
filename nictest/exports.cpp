// The exported functions of libHalvexNICTest.so over the process-wide adapter list.
#include "nictest/adapter_list.h"
#include "nictest/halvex_nic.h"
#include "nictest/host_lookup.h"
#include "nictest/icmp_echo.h"

namespace {

hvx::nic::AdapterList& adapters() {
  static const hvx::nic::SystemInterfaceAddresses source;
  static hvx::nic::AdapterList list(nullptr, source);
  return list;
}

}  // namespace

HVX_EXTERN_C int32_t HVXNetOpen(int32_t) { return adapters().open(); }
HVX_EXTERN_C int32_t HVXNetClose() { return adapters().close(); }
HVX_EXTERN_C int32_t HVXNetGetCount(int32_t* count) { return adapters().getCount(count); }
HVX_EXTERN_C int32_t HVXNetGetName(uint32_t index, char* name) { return adapters().getName(index, name); }
HVX_EXTERN_C int32_t HVXNetGetMAC(uint32_t index, char* mac) { return adapters().getMac(index, mac); }

HVX_EXTERN_C int32_t HVXNetGetType(uint32_t index, int32_t* type, char* text) {
  return adapters().getType(index, type, text);
}

HVX_EXTERN_C int32_t HVXNetGetSpeed(uint32_t index, int32_t* megabits) {
  return adapters().getSpeed(index, megabits);
}

HVX_EXTERN_C int32_t HVXNetGetIPList(uint32_t index, IP_ADDR_STRING* address) {
  return adapters().getIpList(index, address);
}

HVX_EXTERN_C int32_t HVXNetGetState(uint32_t index, int32_t* state, char* text) {
  return adapters().getState(index, state, text);
}

HVX_EXTERN_C int32_t HVXNetGetStatus(uint32_t index, int32_t* status, char* text) {
  return adapters().getStatus(index, status, text);
}

HVX_EXTERN_C int32_t HVXNetGetDynamicInfo(uint32_t index, uint32_t* counters) {
  return adapters().getDynamicInfo(index, counters);
}

// Linux has no enumeration of the network neighbourhood's shares: the enumeration is over
// before it starts.
HVX_EXTERN_C int32_t HVXNetGetSharedFolders(const void*, void*) { return NET_RESULT_NO_MORE; }

// The library keeps no error state; every failure is in the result code.
HVX_EXTERN_C int32_t HVXNetGetLastErrorCode(int32_t) { return NET_RESULT_OK; }
HVX_EXTERN_C int32_t HVXNetGetLastErrorMsg(int32_t) { return NET_RESULT_OK; }
HVX_EXTERN_C int32_t HVXNetGetLastErrorProc(int32_t) { return NET_RESULT_OK; }

// 3 when this process may send ICMP echo requests at all (a datagram or a raw ICMP socket
// opens), else 2: callers tell a missing permission from a host that does not answer.
HVX_EXTERN_C int32_t HVXNetIcmpPermitted() {
  try {
    hvx::nic::SystemEchoSockets sockets;
    return hvx::nic::icmpSocketPermitted(sockets) ? NET_RESULT_OK : NET_RESULT_FAIL;
  } catch (const std::exception&) {
    return NET_RESULT_FAIL;
  }
}

HVX_EXTERN_C int32_t HVXNetPing(const PingRequest* request, PingReply* reply) {
  if (request == nullptr || reply == nullptr) return NET_RESULT_FAIL;
  hvx::nic::SystemEchoSockets sockets;
  // The lookup of a name counts against the ping's own time-out.
  const int timeoutMs = request->Timeout;
  hvx::nic::Pinger pinger(sockets, [timeoutMs](const std::string& host) {
    return hvx::nic::resolveWithin(host, timeoutMs, hvx::nic::resolveHost);
  });
  try {
    return pinger.ping(*request, *reply);
  } catch (const std::exception&) {
    return NET_RESULT_FAIL;   // nothing is thrown across the library's boundary
  }
}
