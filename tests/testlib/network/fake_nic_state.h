#pragma once
// What the stand-in network-adapter library answers and what it was asked. The test program
// links the stand-in and reaches its state through FakeNic_State(); the tester binds the same
// loaded library by name.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nictest/nic_records.h"

struct FakeNicState {
  // Answers.
  int32_t countResult = NET_RESULT_OK;
  std::vector<std::string> names{"eth0", "lo"};
  int32_t nameResult = NET_RESULT_OK;
  int32_t ipResult = NET_RESULT_OK;
  std::string ip = "192.0.2.10";
  std::vector<int32_t> pingResults;          // per echo, in order; later echoes answer 3
  std::function<void(int)> onPing;           // called with the echo's number (from 1)
  int32_t icmpPermitted = NET_RESULT_OK;     // what HVXNetIcmpPermitted answers

  // Questions.
  std::vector<uint32_t> nameQueries;
  std::vector<uint32_t> ipQueries;
  std::vector<PingRequest> pings;

  void reset() { *this = FakeNicState(); }
};

extern "C" __attribute__((visibility("default"))) FakeNicState* FakeNic_State();
