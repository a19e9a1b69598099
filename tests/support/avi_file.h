#pragma once
// A small uncompressed AVI video, written by the tests that play one.
#include <cstdint>
#include <string>

namespace hvx::testsupport {
namespace avi_parts {

inline std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
inline std::string le16(uint16_t v) { return {char(v), char(v >> 8)}; }
inline std::string Chunk(const std::string& id, const std::string& data) {
  return id + le32(data.size()) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}
inline std::string List(const std::string& type, const std::string& data) { return Chunk("LIST", type + data); }

}  // namespace avi_parts

// An uncompressed 24-bit video of `frames` frames of 32 x 24 pixels at 10 frames a second,
// each frame one colour a little brighter than the one before.
inline std::string Avi(int frames) {
  using namespace avi_parts;
  const uint32_t width = 32, height = 24, fps = 10, frameBytes = width * 3 * height;
  const std::string avih = le32(1000000 / fps) + le32(frameBytes * fps) + le32(0) + le32(0x10) + le32(frames) +
                           le32(0) + le32(1) + le32(frameBytes) + le32(width) + le32(height) + std::string(16, '\0');
  const std::string strh = std::string("vids") + "DIB " + le32(0) + le16(0) + le16(0) + le32(0) + le32(1) +
                           le32(fps) + le32(0) + le32(frames) + le32(frameBytes) + le32(0xFFFFFFFF) + le32(0) +
                           le16(0) + le16(0) + le16(width) + le16(height);
  const std::string strf = le32(40) + le32(width) + le32(height) + le16(1) + le16(24) + le32(0) + le32(frameBytes) +
                           le32(0) + le32(0) + le32(0) + le32(0);
  std::string movi;
  std::string index;
  for (int f = 0; f < frames; ++f) {
    const std::string pixel{char(40 + 20 * f), char(60), char(200 - 10 * f)};
    std::string frame;
    for (uint32_t i = 0; i < width * height; ++i) frame += pixel;
    index += std::string("00db") + le32(0x10) + le32(4 + movi.size()) + le32(frameBytes);
    movi += Chunk("00db", frame);
  }
  const std::string hdrl = List("hdrl", Chunk("avih", avih) + List("strl", Chunk("strh", strh) + Chunk("strf", strf)));
  return Chunk("RIFF", "AVI " + hdrl + List("movi", movi) + Chunk("idx1", index));
}

}  // namespace hvx::testsupport
