/*
 * Reads and validates a GUID partition table through DeviceProbe and turns its used entries into
 * GptPartition values. readGuidPartitionTable reads the header at logical block 1 and checks it
 * with crc32. It then reads the entry array the header points to and checks that too, before
 * decoding any entry; le32 and le64 pull little-endian fields out of the raw bytes. gptTypeName
 * looks a type up in a table that guid() builds at compile time from text GUIDs, in their on-disk
 * byte order.
 */
#include "hwdesc/gpt.h"

#include <cstring>

namespace hvx::hwdesc {
namespace {

constexpr char kSignature[] = "EFI PART";
constexpr uint32_t kMinHeaderSize = 92;
constexpr uint64_t kMaxEntryArrayBytes = 1u << 20;   // 4096 entries of 256 bytes; real tables use 16 KiB

// Assembles four bytes from `at` with the least significant first, so bytes 01 02 03 04 give
// 0x04030201; string_view's [] is unchecked, so callers must keep at+4 within b.
uint32_t le32(std::string_view b, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return value;
}

// The high 32 bits come from at+4 because the field is stored little-endian.
uint64_t le64(std::string_view b, size_t at) { return uint64_t{le32(b, at + 4)} << 32 | le32(b, at); }

// A GUID's text form ("C12A7328-F81F-11D2-BA4B-00A0C93EC93B") in its on-disk byte order.
constexpr Guid guid(const char (&text)[37]) {
  // The first three groups of a GUID are stored little-endian, so their bytes are reversed; the
  // last eight keep text order. For example, text "C12A7328" becomes on-disk bytes 28 73 2A C1.
  constexpr int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  Guid bytes{};
  int digit = 0;
  uint8_t parsed[16] = {};
  for (int i = 0; i < 36; ++i) {
    const char c = text[i];
    if (c == '-') continue;
    const int value = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c - 'a' + 10;
    // Each pair of hex digits fills one byte, the first digit in the high nibble; 32 digits make
    // the 16 bytes.
    parsed[digit / 2] = static_cast<uint8_t>(parsed[digit / 2] << 4 | value);
    ++digit;
  }
  for (int i = 0; i < 16; ++i) bytes[static_cast<size_t>(i)] = parsed[order[i]];
  return bytes;
}

struct TypeName {
  Guid type;
  const char* name;
};

constexpr TypeName kTypeNames[] = {
    {guid("C12A7328-F81F-11D2-BA4B-00A0C93EC93B"), "EFI System"},
    {guid("21686148-6449-6E6F-744E-656564454649"), "BIOS boot"},
    {guid("E3C9E316-0B5C-4DB8-817D-F92DF00215AE"), "Microsoft reserved"},
    {guid("EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"), "Microsoft basic data"},
    {guid("DE94BBA4-06D1-4D40-A16A-BFD50179D6AC"), "Windows recovery environment"},
    {guid("5808C8AA-7E8F-42E0-85D2-E1E90434CFB3"), "Windows LDM metadata"},
    {guid("AF9B60A0-1431-4F62-BC68-3311714A69AD"), "Windows LDM data"},
    {guid("0FC63DAF-8483-4772-8E79-3D69D8477DE4"), "Linux filesystem"},
    {guid("0657FD6D-A4AB-43C4-84E5-0933C84B4F4F"), "Linux swap"},
    {guid("E6D6D379-F507-44C2-A23C-238F2A3DF928"), "Linux LVM"},
    {guid("A19D880F-05FC-4D3B-A006-743F0F84911E"), "Linux RAID"},
    {guid("4F68BCE3-E8CD-4DB1-96E7-FBCAF984B709"), "Linux root (x86-64)"},
    {guid("BC13C2FF-59E6-4262-A352-B275FD6F7172"), "Linux extended boot"},
    {guid("933AC7E1-2EB4-4F13-B844-0E14E2AEF915"), "Linux home"},
    {guid("48465300-0000-11AA-AA11-00306543ECAC"), "Apple HFS/HFS+"},
    {guid("7C3457EF-0000-11AA-AA11-00306543ECAC"), "Apple APFS"},
};

std::optional<std::string> read(DeviceProbe& devices, const std::string& device, uint64_t block, uint32_t blockSize,
                                uint64_t length) {
  // Refuses a block whose byte offset would overflow 64 bits, and any read over the cap; blockSize
  // must be nonzero, which the 512 minimum in readGuidPartitionTable assures.
  if (block > UINT64_MAX / blockSize || length > kMaxEntryArrayBytes) return std::nullopt;
  return devices.readBytes(device, block * blockSize, static_cast<size_t>(length));
}

}  // namespace

uint32_t crc32(std::string_view bytes) {
  // The lookup table is built once, on the first call; with the all-ones start and final xor,
  // crc32("") is 0.
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes) crc = table[(crc ^ static_cast<uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string_view gptTypeName(const Guid& type) {
  for (const TypeName& entry : kTypeNames) {
    if (entry.type == type) return entry.name;
  }
  return "Unknown";
}

std::optional<std::vector<GptPartition>> readGuidPartitionTable(DeviceProbe& devices, const std::string& device,
                                                                 uint32_t blockSize, uint64_t diskBlocks) {
  // Needs at least block 0, the header at block 1 and one block after it.
  if (blockSize < 512 || diskBlocks < 3) return std::nullopt;
  const auto header = read(devices, device, 1, blockSize, blockSize);
  if (!header || header->size() < blockSize || header->compare(0, 8, kSignature) != 0) return std::nullopt;
  const uint32_t headerSize = le32(*header, 12);
  if (headerSize < kMinHeaderSize || headerSize > blockSize) return std::nullopt;
  // The header CRC covers headerSize bytes with its own field (bytes 16 to 19) counted as zero, so
  // a copy is zeroed before hashing. The header must also name block 1 as its own.
  std::string checked = header->substr(0, headerSize);
  std::memset(checked.data() + 16, 0, 4);
  if (crc32(checked) != le32(*header, 16) || le64(*header, 24) != 1) return std::nullopt;

  const uint64_t entriesBlock = le64(*header, 72);
  const uint32_t entryCount = le32(*header, 80);
  const uint32_t entrySize = le32(*header, 84);
  // Entries are 128 bytes times a power of two.
  if (entrySize < 128 || (entrySize & (entrySize - 1)) != 0 || entriesBlock < 2 || entriesBlock >= diskBlocks) {
    return std::nullopt;
  }
  // The product is taken in 64 bits so that two 32-bit fields cannot wrap; 128 entries of 128
  // bytes make 16384 bytes, well under the cap.
  const uint64_t arrayBytes = uint64_t{entryCount} * entrySize;
  if (arrayBytes == 0 || arrayBytes > kMaxEntryArrayBytes) return std::nullopt;
  const auto entries = read(devices, device, entriesBlock, blockSize, arrayBytes);
  // A short read counts as damage, just like a CRC mismatch.
  if (!entries || entries->size() < arrayBytes || crc32(*entries) != le32(*header, 88)) return std::nullopt;

  std::vector<GptPartition> partitions;
  static constexpr Guid kUnused{};
  for (uint32_t i = 0; i < entryCount; ++i) {
    // Entry i spans bytes i*entrySize up to (i+1)*entrySize; entrySize is at least 128, so the
    // fields at offsets 32 to 55 are always present.
    const std::string_view entry = std::string_view(*entries).substr(size_t{i} * entrySize, entrySize);
    GptPartition p;
    std::memcpy(p.type.data(), entry.data(), p.type.size());
    // An all-zero type marks an empty slot. It is skipped, but its index still counts toward the
    // numbers of later entries.
    if (p.type == kUnused) continue;
    const uint64_t first = le64(entry, 32);
    const uint64_t last = le64(entry, 40);
    if (last < first || last >= diskBlocks) continue;   // the kernel skips such entries too
    // A used entry at index 2 after an empty slot is still number 3.
    p.number = static_cast<int>(i + 1);
    p.firstBlock = first;
    // The last block is inclusive: first 2048 and last 4095 give 2048 blocks.
    p.blocks = last - first + 1;
    p.legacyBootable = ((le64(entry, 48) >> 2) & 1u) != 0;
    partitions.push_back(p);
  }
  return partitions;
}

}  // namespace hvx::hwdesc
