/*
 * Encodes frames as magic, type and body length ahead of the body, and parses them back.
 * FrameReader::feed appends bytes, queues each whole frame for next(), oldest first, and keeps
 * only the unfinished tail, so header() and missing() read the frame now arriving at the buffer's
 * start.
 */
#include "outside/remote/frame_codec.h"

#include <cstring>

namespace hvx::remote {
namespace {

void putLE(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Little-endian: the bytes 01 02 00 00 give 0x0201 = 513.
uint32_t getLE(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::optional<std::vector<uint8_t>> encodeFrame(int32_t type, const std::vector<uint8_t>& body) {
  // An empty body goes out as the single byte 0, because the reader refuses a length of 0.
  static const std::vector<uint8_t> kEmptyBody{0};
  const std::vector<uint8_t>& payload = body.empty() ? kEmptyBody : body;
  if (payload.size() > kMaxBodyLength) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(kFrameHeaderSize + payload.size());
  out.insert(out.end(), std::begin(kFrameMagic), std::end(kFrameMagic));
  putLE(out, static_cast<uint32_t>(type));
  putLE(out, static_cast<uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

bool FrameReader::feed(const uint8_t* data, std::size_t size) {
  if (failed()) return false;
  if (size > 0) buffer_.insert(buffer_.end(), data, data + size);
  std::size_t at = 0;
  while (buffer_.size() - at >= kFrameHeaderSize) {
    const uint8_t* head = buffer_.data() + at;
    if (std::memcmp(head, kFrameMagic, sizeof kFrameMagic) != 0) {
      error_ = "bad frame magic";
      break;
    }
    // Bytes 4-7 of the header hold the type, bytes 8-11 the body length.
    const uint32_t length = getLE(head + 8);
    // The length is checked before anything is kept for the body.
    if (length == 0 || length > kMaxBodyLength) {
      error_ = "frame length " + std::to_string(length) + " out of range";
      break;
    }
    if (buffer_.size() - at - kFrameHeaderSize < length) break;   // body still on its way
    Frame frame;
    frame.type = static_cast<int32_t>(getLE(head + 4));
    frame.body.assign(head + kFrameHeaderSize, head + kFrameHeaderSize + length);
    frames_.push_back(std::move(frame));
    // at marks where the next header begins; the frames consumed are erased in one step after the
    // loop.
    at += kFrameHeaderSize + length;
  }
  if (failed()) {
    // The buffer and its capacity are released; feed never clears error_, so failed() stays true.
    std::vector<uint8_t>().swap(buffer_);
    return false;
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
  // A vector keeps its largest size: without this, one 16 MiB frame would hold 16-32 MiB for
  // the rest of the connection.
  if (buffer_.capacity() > kKeptReaderCapacity && buffer_.size() <= kKeptReaderCapacity / 2) {
    std::vector<uint8_t> smaller;
    smaller.reserve(kKeptReaderCapacity);
    smaller.assign(buffer_.begin(), buffer_.end());
    buffer_.swap(smaller);
  }
  return true;
}

std::optional<FrameHeader> FrameReader::header() const {
  if (failed() || buffer_.size() < kFrameHeaderSize) return std::nullopt;
  return FrameHeader{static_cast<int32_t>(getLE(buffer_.data() + 4)), getLE(buffer_.data() + 8)};
}

std::size_t FrameReader::missing() const {
  if (failed()) return 0;
  // Before the header is whole, only its rest is counted. After it, the count is header plus body
  // minus what is held: a length of 100 with 40 bytes held leaves 12 + 100 - 40 = 72.
  if (buffer_.size() < kFrameHeaderSize) return kFrameHeaderSize - buffer_.size();
  // feed() has checked the length of a header it keeps.
  return kFrameHeaderSize + getLE(buffer_.data() + 8) - buffer_.size();
}

std::optional<Frame> FrameReader::next() {
  if (frames_.empty()) return std::nullopt;
  Frame frame = std::move(frames_.front());
  frames_.pop_front();
  return frame;
}

}  // namespace hvx::remote
