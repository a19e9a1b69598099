#pragma once
// The network-adapter library as HVXTest calls it: each function bound by name at its first
// call (a missing library or function is run-time error 53 or 453 in the caller), and the
// reading of the text buffers it fills.
#include <cstddef>
#include <cstdint>
#include <string>

#include "nictest/nic_records.h"
#include "runtime/native_binding.h"

namespace hvxtest::nic {

inline constexpr const char* kLibrary = "HalvexNICTest";

// Size of the text buffers handed to the library: well above every minimum it needs.
inline constexpr size_t kTextBuffer = 1024;

inline int32_t Open() {
  static const hvx::NativeFunction<int32_t(int32_t)> fn(kLibrary, "HVXNetOpen");
  return fn(0);
}
inline int32_t Close() {
  static const hvx::NativeFunction<int32_t()> fn(kLibrary, "HVXNetClose");
  return fn();
}
inline int32_t GetCount(int32_t* count) {
  static const hvx::NativeFunction<int32_t(int32_t*)> fn(kLibrary, "HVXNetGetCount");
  return fn(count);
}
inline int32_t GetName(uint32_t index, char* name) {
  static const hvx::NativeFunction<int32_t(uint32_t, char*)> fn(kLibrary, "HVXNetGetName");
  return fn(index, name);
}
inline int32_t GetType(uint32_t index, int32_t* type, char* text) {
  static const hvx::NativeFunction<int32_t(uint32_t, int32_t*, char*)> fn(kLibrary, "HVXNetGetType");
  return fn(index, type, text);
}
inline int32_t GetIPList(uint32_t index, IP_ADDR_STRING* address) {
  static const hvx::NativeFunction<int32_t(uint32_t, IP_ADDR_STRING*)> fn(kLibrary, "HVXNetGetIPList");
  return fn(index, address);
}
inline int32_t GetState(uint32_t index, int32_t* state, char* text) {
  static const hvx::NativeFunction<int32_t(uint32_t, int32_t*, char*)> fn(kLibrary, "HVXNetGetState");
  return fn(index, state, text);
}
inline int32_t Ping(const PingRequest* request, PingReply* reply) {
  static const hvx::NativeFunction<int32_t(const PingRequest*, PingReply*)> fn(kLibrary, "HVXNetPing");
  return fn(request, reply);
}
inline int32_t IcmpPermitted() {
  static const hvx::NativeFunction<int32_t()> fn(kLibrary, "HVXNetIcmpPermitted");
  return fn();
}

// The text the library left in a buffer of `size` bytes: up to its first NUL (or the
// buffer's end), without the blanks the buffer was prepared with.
std::string TextOfBuffer(const char* buffer, size_t size);

// A name query: the adapter's bare name on success (result 3), else nothing usable.
struct NameAnswer {
  int32_t result = NET_RESULT_FAIL;
  std::string name;
};
NameAnswer QueryName(uint32_t index);

}  // namespace hvxtest::nic
