#pragma once
// The codec of remote message bodies: a growable byte buffer with a cursor. Requests write their
// fields into it and pack it; answers are loaded into a fresh object and read in order. A body
// shorter than expected reads as zeros and empty strings; no count from a peer makes it read or
// allocate beyond the bytes it holds.
#include <cstdint>
#include <string>
#include <vector>

namespace hvx::remote_codec {

class CMsg {
 public:
  CMsg() = default;

  int32_t Offset() const { return offset_; }
  // A copy of the whole buffer; after PackMsg exactly the body.
  std::vector<uint8_t> Payload() const { return buffer_; }
  // The buffer becomes a copy of the bytes (none: the one zero byte); the cursor stays.
  void SetPayload(const std::vector<uint8_t>& byMsgPayload);

  void SerializeLong(int32_t lLong);
  // Writes the upper bound N (size - 1) and the elements 0 … N-1; an empty array writes 0.
  void SerializeByteArray(const std::vector<uint8_t>& byteArray);
  // The count of UTF-16 units, then that many Windows-1252 bytes.
  void SerializeString(const std::string& strString);
  // All bytes of another packed body (a one-byte buffer adds nothing).
  void SerializeBuffer(const std::vector<uint8_t>& byBuffer);

  // 0 when fewer than four bytes remain; the cursor then stays.
  int32_t DeserializeLong();
  // Empty for a count of 0 or less, or one larger than the bytes that remain (the count alone
  // is consumed then).
  std::string DeserializeString();
  // The tested side's reading of byte arrays and raw buffers: count bytes at the cursor; false
  // (nothing read) when count is negative or more than the bytes that remain.
  bool DeserializeBytes(int32_t count, std::vector<uint8_t>& out);

  // Overwrites four already written bytes at lOffset; false (nothing written) unless all four
  // lie inside the buffer.
  bool SetLong(int32_t lOffset, int32_t lLong);
  // Trims the buffer to the written length; nothing written gives the one zero byte.
  void PackMsg();

  // Bytes left to read, counted as the growth rule counts the buffer.
  int32_t Remaining() const;

 private:
  int32_t length() const;   // a one-byte buffer counts as empty
  void EnsureMsgCapacity(int32_t n);
  void write(const uint8_t* bytes, int32_t n);

  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(1, 0);
  int32_t offset_ = 0;
};

}  // namespace hvx::remote_codec
