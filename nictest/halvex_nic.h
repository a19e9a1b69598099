#pragma once
// The flat interface of libHalvexNICTest.so: the process-wide adapter list, per-adapter
// queries, the share enumeration and ICMP echo. Every function answers NET_RESULT_OK (3),
// NET_RESULT_FAIL (2) or, for the share enumeration, NET_RESULT_NO_MORE (8).
#include <cstdint>

#include "nictest/nic_records.h"
#include "runtime/export.h"

// Opening and closing are counted: the list is built by the first open and freed by the
// close that matches it, so one caller's close never pulls the list from under another.
HVX_EXTERN_C int32_t HVXNetOpen(int32_t unused);
HVX_EXTERN_C int32_t HVXNetClose();
HVX_EXTERN_C int32_t HVXNetGetCount(int32_t* count);
HVX_EXTERN_C int32_t HVXNetGetName(uint32_t index, char* name);                 // >= 260 bytes
HVX_EXTERN_C int32_t HVXNetGetMAC(uint32_t index, char* mac);                   // >= 24 bytes
HVX_EXTERN_C int32_t HVXNetGetType(uint32_t index, int32_t* type, char* text);  // text >= 9 bytes or null
HVX_EXTERN_C int32_t HVXNetGetSpeed(uint32_t index, int32_t* megabits);
HVX_EXTERN_C int32_t HVXNetGetIPList(uint32_t index, IP_ADDR_STRING* address);
HVX_EXTERN_C int32_t HVXNetGetState(uint32_t index, int32_t* state, char* text);    // text >= 9 bytes or null
HVX_EXTERN_C int32_t HVXNetGetStatus(uint32_t index, int32_t* status, char* text);  // text >= 16 bytes or null
HVX_EXTERN_C int32_t HVXNetGetDynamicInfo(uint32_t index, uint32_t* counters);      // 11 counters
HVX_EXTERN_C int32_t HVXNetGetSharedFolders(const void* root, void* buffer);
HVX_EXTERN_C int32_t HVXNetGetLastErrorCode(int32_t unused);
HVX_EXTERN_C int32_t HVXNetGetLastErrorMsg(int32_t unused);
HVX_EXTERN_C int32_t HVXNetGetLastErrorProc(int32_t unused);
HVX_EXTERN_C int32_t HVXNetPing(const PingRequest* request, PingReply* reply);
// 3 when this process may send ICMP echo requests (a datagram or a raw ICMP socket opens), else 2.
HVX_EXTERN_C int32_t HVXNetIcmpPermitted();
