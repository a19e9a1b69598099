#pragma once
// The wire form of one remote message: 4 bytes "HVXR", the message type (int32 little-endian),
// the body length (uint32 little-endian, 1 to 16 MiB), then the body. The reader takes bytes as
// they arrive and hands back whole frames; anything that breaks the form puts it into a failed
// state, after which the connection is to be dropped.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace hvx::remote {

inline constexpr uint8_t kFrameMagic[4] = {'H', 'V', 'X', 'R'};
inline constexpr std::size_t kFrameHeaderSize = 12;
inline constexpr uint32_t kMaxBodyLength = 16u * 1024u * 1024u;
// Room the reader keeps between frames; what one large frame needed is given back after it.
inline constexpr std::size_t kKeptReaderCapacity = 64u * 1024u;

struct Frame {
  int32_t type = 0;
  std::vector<uint8_t> body;
};

// What the first 12 bytes of a frame say: its type and the length of its body.
struct FrameHeader {
  int32_t type = 0;
  uint32_t length = 0;
};

// The frame for a type and body; an empty body travels as the one byte 0 (the empty body).
// A body longer than kMaxBodyLength gives nullopt: it is never sent.
std::optional<std::vector<uint8_t>> encodeFrame(int32_t type, const std::vector<uint8_t>& body);

class FrameReader {
 public:
  // Appends received bytes and splits off every whole frame. Returns false once the stream has
  // broken the form (bad magic, a length of 0 or above the limit); later calls do nothing.
  bool feed(const uint8_t* data, std::size_t size);
  // The next whole frame, oldest first.
  std::optional<Frame> next();
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  // Bytes held of a frame not yet complete.
  std::size_t pending() const { return buffer_.size(); }
  // The header of the frame now arriving, once all 12 bytes of it have come.
  std::optional<FrameHeader> header() const;
  // Bytes still to come before the frame now arriving is whole, its header first (0 once the
  // form is broken). A caller that feeds no more than this holds at most one frame, and can
  // judge its header before any of its body is read.
  std::size_t missing() const;
  // Bytes the reader holds room for; after a large frame it falls back to a small amount.
  std::size_t capacity() const { return buffer_.capacity(); }

 private:
  std::vector<uint8_t> buffer_;
  std::deque<Frame> frames_;
  std::string error_;
};

}  // namespace hvx::remote
