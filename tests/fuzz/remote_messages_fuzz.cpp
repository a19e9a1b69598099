// Fuzz target: bytes as they come off a socket, split at a point the input chooses, through the
// frame reader, and every whole frame's body through every answer parser the controller has
// and through the tested computer's request reader, which reads it as a test request (type 10)
// and as a batch request (type 8) and queues what it finds on a recorder. Nothing may crash,
// read out of bounds, leak or queue a test whose arrays disagree with their counts.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "remote_codec/cmsg.h"
#include "remote_codec/messages.h"
#include "remote_codec/test_request.h"
#include "outside/remote/frame_codec.h"
#include "remote_client/request_reader.h"

using namespace hvx::remote_codec;

namespace {

// Records what the reader queues and checks what an engine would rely on.
class RecordingQueue final : public hvx::remote_codec::ITestBuilder {
 public:
  int queued = 0;
  void AddCPUTest(int32_t, int32_t, int32_t, int32_t cores, const std::vector<uint8_t>& mask) override {
    // The mask holds the cores sent plus the element at index N, which is never sent.
    if (cores < 0 || mask.size() != static_cast<std::size_t>(cores) + 1) __builtin_trap();
    ++queued;
  }
  void AddMemoryTest(int32_t, int32_t, int32_t) override { ++queued; }
  void AddHDDTest(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { ++queued; }
  void AddCDTest(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { ++queued; }
  void AddFDDTest(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { ++queued; }
  void AddVideoFileTest(int32_t) override { ++queued; }
  void AddVideoMemoryTest(int32_t, int32_t, int32_t, const std::vector<int32_t>& values, int32_t) override {
    if (values.size() > hvx::remote::kMaxBodyLength / 4) __builtin_trap();
    ++queued;
  }
  void AddMonitorTest(int32_t, int32_t, int32_t) override { ++queued; }
  void AddSoundTest(int32_t, int32_t) override { ++queued; }
  void AddKeyboardTest() override { ++queued; }
  void AddMouseTest(int32_t) override { ++queued; }
  void AddSerialTest(int32_t, int32_t) override { ++queued; }
  void AddNETCARDSTest(int32_t, int32_t, int32_t, const std::string& a, const std::string& b, const std::string& c,
                       const std::string& d) override {
    // Each string came out of the body, converted to UTF-8: at most three bytes for each.
    if (a.size() + b.size() + c.size() + d.size() > 3 * std::size_t{hvx::remote::kMaxBodyLength}) __builtin_trap();
    ++queued;
  }
  void AddUSBTest(int32_t code) override {
    // An engine may refuse a test; the reader must go on with the next record.
    if (code == 0x7E57) throw std::runtime_error("refused");
    ++queued;
  }
};

void readAsRequests(const std::vector<uint8_t>& body) {
  RecordingQueue tests;
  std::string error;
  CMsg m;
  m.SetPayload(body);
  const int32_t queued = hvx::remoteclient::QueueTestRecords(m, tests, error);
  if (queued != tests.queued || queued > hvx::remoteclient::kMaxRecords) __builtin_trap();
  RecordingQueue batch;
  hvx::remoteclient::BatchOptions options;
  if (hvx::remoteclient::QueueBatchRequest(body, batch, options, error) != batch.queued) __builtin_trap();
}

void parseEverything(const std::vector<uint8_t>& body) {
  CConnectResponseMsg connect;
  connect.Parse(body);
  CRegistrationMsg version;
  version.Parse(body);
  CComInfoResponseMsg info;
  info.Parse(body);
  CFileInfoResponseMsg file;
  file.Parse(body);
  CNetcardResponseMsg cards;
  cards.Parse(body);
  CCleanupToolsResponse list;
  list.ParseXMLRes(body);
  list.ParseRegDelRes(body);
  CTestResponseMsg report;
  report.Parse(body);
  CCoreResponseMsg cores;
  cores.Parse(body);
  // A generic walk: counts and strings until the body is used up.
  CMsg m;
  m.SetPayload(body);
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 64 && m.Remaining() > 0; ++i) {
    const int32_t n = m.DeserializeLong();
    if (!m.DeserializeBytes(n, bytes)) m.DeserializeString();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses where the stream is cut, as a socket delivers it in pieces.
  const size_t cut = 1 + (data[0] % (size));
  hvx::remote::FrameReader reader;
  reader.feed(data + 1, cut - 1);
  reader.feed(data + cut, size - cut);
  while (auto frame = reader.next()) {
    parseEverything(frame->body);
    readAsRequests(frame->body);
  }
  // The input alone as a body, too: most inputs never make a whole frame.
  const std::vector<uint8_t> body(data + 1, data + size);
  parseEverything(body);
  readAsRequests(body);
  return 0;
}
