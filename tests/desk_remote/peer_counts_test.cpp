// Counts in a tested computer's answers: up to what a computer really has they are read, beyond
// it the answer is malformed and reads as nothing, as a body too short for its fields does.
#include <gtest/gtest.h>

#include "remote_codec/messages.h"

namespace hvx::remote_codec {
namespace {

std::vector<uint8_t> le32(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}

// An answer 27 of `count` adapters "a0", "a1", … each of type 1, claiming `declared`.
std::vector<uint8_t> adapters(int32_t declared, int32_t count) {
  std::vector<uint8_t> body = le32(declared);
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = "a" + std::to_string(i);
    const auto length = le32(static_cast<int32_t>(name.size()));
    body.insert(body.end(), length.begin(), length.end());
    body.insert(body.end(), name.begin(), name.end());
  }
  for (int32_t i = 0; i < count; ++i) {
    const auto type = le32(1);
    body.insert(body.end(), type.begin(), type.end());
  }
  return body;
}

TEST(PeerCounts, AdapterAnswerOverTheBoundIsRefused) {
  struct Case {
    const char* what;
    int32_t declared, present, read;
  };
  const Case cases[] = {
      {"the most a computer has", kMaxNetworkAdapters, kMaxNetworkAdapters, kMaxNetworkAdapters},
      {"one more, all in the body", kMaxNetworkAdapters + 1, kMaxNetworkAdapters + 1, 0},
      {"ten thousand, all in the body", 10000, 10000, 0},
      {"the largest count, one adapter sent", 0x7FFFFFFF, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CNetcardResponseMsg msg;
    msg.Parse(adapters(c.declared, c.present));
    EXPECT_EQ(msg.Count(), c.read);
    EXPECT_EQ(msg.Names().size(), static_cast<std::size_t>(c.read));
    EXPECT_EQ(msg.Types().size(), static_cast<std::size_t>(c.read));
    if (c.read > 0) {
      EXPECT_EQ(msg.Names().back(), "a" + std::to_string(c.read - 1));
    }
  }
}

TEST(PeerCounts, CoresAndDrivesOverTheBoundReadAsNone) {
  struct Case {
    int32_t value;
    int32_t cores;
    int32_t drives;
  };
  const Case cases[] = {
      {8, 8, 8},
      {kMaxProcessorCores, kMaxProcessorCores, kMaxProcessorCores},
      {kMaxProcessorCores + 1, 0, kMaxProcessorCores + 1},
      {kDriveLetterMask, 0, kDriveLetterMask},   // A: to Z:
      {1 << 26, 0, 0},                           // the letter after Z:
      {-1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CCoreResponseMsg cores;
    cores.Parse(le32(c.value));
    EXPECT_EQ(cores.Cores(), c.cores);
    CDriveResponseMsg drives;
    drives.Parse(le32(c.value));
    EXPECT_EQ(drives.Drives(), c.drives);
  }
}

}  // namespace
}  // namespace hvx::remote_codec
