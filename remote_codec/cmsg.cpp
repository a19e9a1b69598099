/*
 * Writes and reads message bodies through one cursor, offset_, shared by writes and reads: int32s
 * go as four little-endian bytes, strings as a byte count and Windows-1252 bytes. Writes grow the
 * buffer in kilobyte steps and PackMsg trims it to what was written; reads check each count
 * against the bytes left.
 */
#include "remote_codec/cmsg.h"

#include <cmath>
#include <cstring>

#include "runtime/ansi_text.h"
#include "runtime/error.h"

namespace hvx::remote_codec {

// A fresh object and a packed empty body hold the single zero byte, so both count as length 0 and
// the first write grows from 0.
int32_t CMsg::length() const { return buffer_.size() == 1 ? 0 : static_cast<int32_t>(buffer_.size()); }

int32_t CMsg::Remaining() const {
  const int32_t left = length() - offset_;
  return left > 0 ? left : 0;
}

void CMsg::SetPayload(const std::vector<uint8_t>& byMsgPayload) {
  buffer_ = byMsgPayload.empty() ? std::vector<uint8_t>(1, 0) : byMsgPayload;
}

void CMsg::EnsureMsgCapacity(int32_t n) {
  const int64_t len = length();
  if (static_cast<int64_t>(offset_) + n <= len) return;
  // Grows by whole kilobytes, at least 512 bytes more than needed: (round-half-even(n / 1024)
  // + 1) × 1024.
  const int64_t k = static_cast<int64_t>(std::nearbyint(static_cast<double>(n) / 1024.0));
  // For n = 4 on an empty body k = 0 and the buffer becomes 1024 bytes; for n = 1500 k = 1 and it
  // gains 2048.
  const int64_t grown = len + (k + 1) * 1024;
  // Past INT32_MAX a RuntimeError is thrown and the buffer keeps its size.
  if (grown > INT32_MAX) throw RuntimeError(7, "Out of memory");
  buffer_.resize(static_cast<std::size_t>(grown), 0);
}

void CMsg::write(const uint8_t* bytes, int32_t n) {
  if (n <= 0) return;
  EnsureMsgCapacity(n);
  std::memcpy(buffer_.data() + offset_, bytes, static_cast<std::size_t>(n));
  offset_ += n;
}

void CMsg::SerializeLong(int32_t lLong) {
  const auto v = static_cast<uint32_t>(lLong);
  const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                            static_cast<uint8_t>(v >> 24)};
  write(bytes, 4);
}

void CMsg::SerializeByteArray(const std::vector<uint8_t>& byteArray) {
  // A one-element array, like an empty one, writes 0 and no bytes.
  const int32_t upper = byteArray.empty() ? 0 : static_cast<int32_t>(byteArray.size() - 1);
  SerializeLong(upper);
  write(byteArray.data(), upper);
}

void CMsg::SerializeString(const std::string& strString) {
  // The count is that of the converted Windows-1252 bytes, which DeserializeString reads back
  // before converting to UTF-8.
  const std::string bytes = utf8ToWindows1252(strString);
  SerializeLong(static_cast<int32_t>(bytes.size()));
  write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
}

void CMsg::SerializeBuffer(const std::vector<uint8_t>& byBuffer) {
  if (byBuffer.size() <= 1) return;
  write(byBuffer.data(), static_cast<int32_t>(byBuffer.size()));
}

int32_t CMsg::DeserializeLong() {
  // Checks the real buffer size, not length(), so a one-byte body reads 0 too.
  if (offset_ < 0 || static_cast<int64_t>(offset_) + 4 > static_cast<int64_t>(buffer_.size())) return 0;
  const uint8_t* p = buffer_.data() + offset_;
  offset_ += 4;
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

std::string CMsg::DeserializeString() {
  const int32_t count = DeserializeLong();
  // A negative or oversized count reads as empty before anything is copied.
  if (count <= 0 || count > Remaining()) return {};
  std::string bytes(reinterpret_cast<const char*>(buffer_.data() + offset_), static_cast<std::size_t>(count));
  offset_ += count;
  return windows1252ToUtf8(bytes);
}

bool CMsg::DeserializeBytes(int32_t count, std::vector<uint8_t>& out) {
  if (count < 0 || count > Remaining()) return false;
  out.assign(buffer_.begin() + offset_, buffer_.begin() + offset_ + count);
  offset_ += count;
  return true;
}

bool CMsg::SetLong(int32_t lOffset, int32_t lLong) {
  if (lOffset < 0 || static_cast<int64_t>(lOffset) + 4 > static_cast<int64_t>(buffer_.size())) return false;
  const auto v = static_cast<uint32_t>(lLong);
  for (int i = 0; i < 4; ++i) buffer_[static_cast<std::size_t>(lOffset) + i] = static_cast<uint8_t>(v >> (8 * i));
  return true;
}

void CMsg::PackMsg() {
  // Drops the spare bytes the kilobyte growth left past the cursor; the cursor stays at the end,
  // so bodies are read through a fresh CMsg loaded with SetPayload.
  if (offset_ > 0) buffer_.resize(static_cast<std::size_t>(offset_));
  else buffer_.assign(1, 0);
}

}  // namespace hvx::remote_codec
