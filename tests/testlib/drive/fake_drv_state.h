#pragma once
// What the stand-in disk-kernel library answers and what it was asked. The test program links
// the stand-in and reaches its state through FakeDrv_State(); the tester binds the same loaded
// library by name.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FakeDrvState {
  // Answers.
  int32_t tracks = 100;                       // the track count of every drive
  std::string tracksError = "No such device";
  int failAtStep = 0;                          // the seek or read-write call (from 1) that fails
  std::string stepError = "Data read back differs at byte 4096";
  std::function<void(int step)> onStep;        // runs inside each seek or read-write call

  // Questions, one line per call: "tracks 2", "seek 2 7", "seq 2 65536", "rand 2 65536 50",
  // "lasterror".
  std::vector<std::string> calls;
  // Tracks asked for by seeks, in order.
  std::vector<int32_t> seeks;

  int steps = 0;
  std::string lastError;

  void reset() { *this = FakeDrvState(); }
};

extern "C" __attribute__((visibility("default"))) FakeDrvState* FakeDrv_State();
