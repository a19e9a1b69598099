#pragma once
// Reading the controller's test and batch requests on the tested computer: each record is
// checked against the bytes that remain (its length, a core mask's size, a value array's size)
// before anything is read or allocated, and queued on the engine with the builder of its kind.
#include <cstdint>
#include <string>
#include <vector>

#include "remote_codec/cmsg.h"
#include "remote_codec/messages.h"
#include "remote_codec/test_builder.h"

namespace hvx::remoteclient {

struct BatchOptions {
  int32_t passes = 0;
  bool saveToFile = false;
  std::string fileName;
  bool rewrite = false;
};

// The records of a type-10 body (count, then records) read from `body`'s cursor. Returns the
// number of tests queued; a record that breaks its form stops the reading (the error says why).
// An engine that refuses a test (a bad drive letter, say) skips that record.
int32_t QueueTestRecords(remote_codec::CMsg& body, remote_codec::ITestBuilder& engine, std::string& error);

// A type-8 body: the batch options, then the nested test request.
int32_t QueueBatchRequest(const std::vector<uint8_t>& payload, remote_codec::ITestBuilder& engine,
                          BatchOptions& options, std::string& error);

// The most records, cores and video colour values one request may carry, and the highest drive
// index (Z:); a record over its bound is malformed.
inline constexpr int32_t kMaxRecords = 4096;
inline constexpr int32_t kMaxCores = remote_codec::kMaxProcessorCores;
inline constexpr int32_t kMaxVideoValues = 256;   // a palette; the controller sends 16 colours
inline constexpr int32_t kMaxDriveIndex = 25;     // bit 25 of remote_codec::kDriveLetterMask

}  // namespace hvx::remoteclient
