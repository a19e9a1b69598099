// Fuzz target: bytes as they come off a socket, split at a point the input chooses, through the
// frame reader, and every whole frame's body through every answer parser the controller has
// and through a reading of test records. Nothing may crash, read out of bounds or leak.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "desk/remote/cmsg.h"
#include "desk/remote/messages.h"
#include "desk/remote/test_request.h"
#include "outside/remote/frame_codec.h"

using namespace hvx::desk::remote;

namespace {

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
  while (auto frame = reader.next()) parseEverything(frame->body);
  // The input alone as a body, too: most inputs never make a whole frame.
  parseEverything(std::vector<uint8_t>(data + 1, data + size));
  return 0;
}
