// GUID partition tables: a disk image made here with the standard layout (CRCs computed with
// zlib, not with the library's own code) is read as root and through the kernel's list, and
// both give the same partitions; a damaged table falls back to the kernel's list.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "describe.h"
#include "fixture_machine.h"
#include "hwdesc/gpt.h"
#include "tests/support/temp_folder.h"

namespace hvx::hwdesc::testing {
namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;

// Partition type identifiers, in the byte order they take inside an entry. An intact table read as
// root must name them "EFI System" and "Linux filesystem".
constexpr uint8_t kLinuxFilesystem[16] = {0xAF, 0x3D, 0xC6, 0x0F, 0x83, 0x84, 0x72, 0x47,
                                          0x8E, 0x79, 0x3D, 0x69, 0xD8, 0x47, 0x7D, 0xE4};
constexpr uint8_t kEfiSystem[16] = {0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11,
                                    0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B};

// number is the 1-based slot in the entry array; first and last are inclusive block numbers.
struct Part {
  int number;
  const uint8_t* type;
  uint64_t first;
  uint64_t last;
};

// Writes v little-endian into four bytes from at; b must already be long enough.
void put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}
void put64(std::string& b, size_t at, uint64_t v) {
  put32(b, at, static_cast<uint32_t>(v));
  put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}
// The standard CRC-32 from zlib, seeded with 0, kept apart from the library's crc32 so the two can
// be compared.
uint32_t zcrc(const std::string& b) {
  return static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(b.data()), static_cast<uInt>(b.size())));
}

// The first blocks of a disk as partitioning tools write them: protective MBR, header at
// block 1, 128 entries of 128 bytes from block 2.
std::string gptImage(uint32_t block, uint64_t blocks, const std::vector<Part>& parts) {
  // 128 entries of 128 bytes make 16384 bytes. Entry p goes to slot number-1, so a skipped number
  // leaves an all-zero, unused slot.
  std::string entries(128 * 128, '\0');
  for (const Part& p : parts) {
    const size_t at = static_cast<size_t>(p.number - 1) * 128;
    std::memcpy(entries.data() + at, p.type, 16);
    entries[at + 16] = static_cast<char>(p.number);   // a unique id
    // Each entry's first and last blocks sit at offsets 32 and 40.
    put64(entries, at + 32, p.first);
    put64(entries, at + 40, p.last);
  }
  std::string header(92, '\0');
  std::memcpy(header.data(), "EFI PART", 8);
  put32(header, 8, 0x00010000);
  put32(header, 12, 92);
  put64(header, 24, 1);
  // The backup header's place is the disk's last block.
  put64(header, 32, blocks - 1);
  // First usable block: 2 + 16384/512 = 34 for 512-byte blocks, and 2 + 4 = 6 for 4096-byte
  // blocks.
  put64(header, 40, 2 + entries.size() / block);
  // Last usable block: space for the backup entries and backup header is kept at the end, for
  // example blocks - 34 for 512-byte blocks.
  put64(header, 48, blocks - 2 - entries.size() / block);
  put64(header, 72, 2);
  put32(header, 80, 128);
  put32(header, 84, 128);
  // The entry CRC is written first because the header CRC covers it. The header CRC is computed
  // while its own field at 16 is still zero.
  put32(header, 88, zcrc(entries));
  put32(header, 16, zcrc(header));
  std::string image(block, '\0');
  // The first MBR record starts at byte 446, with its type byte at +4, start at +8 and size at
  // +12. The size is capped at 32 bits: 7814037168 - 1 exceeds 4294967295, so the 512-byte case
  // stores the cap.
  image[446 + 4] = static_cast<char>(0xEE);
  put32(image, 446 + 8, 1);
  put32(image, 446 + 12, static_cast<uint32_t>(std::min<uint64_t>(blocks - 1, 0xFFFFFFFF)));
  image[510] = 0x55;
  image[511] = static_cast<char>(0xAA);
  // Padding the header to a full block puts the entries at block 2.
  header.resize(block, '\0');
  return image + header + entries;
}

// A system tree with one disk "sdz" whose kernel partition list matches parts.
void writeDisk(const std::string& root, uint32_t block, uint64_t blocks, const std::vector<Part>& parts,
               const std::string& image) {
  const std::string relative = "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
  const std::string disk = root + "/sys/" + relative;
  WriteFile(disk + "/model", "TEST DISK\n");
  const std::string folder = disk + "/block/sdz";
  WriteFile(folder + "/dev", "8:0\n");
  // Sysfs sizes and starts count 512-byte units whatever the block size, hence the factor
  // block/512. With 4096-byte blocks, each block is 8 units.
  WriteFile(folder + "/size", std::to_string(blocks * (block / 512)) + "\n");
  WriteFile(folder + "/queue/logical_block_size", std::to_string(block) + "\n");
  // The device link leads two levels up, from block/sdz to the disk folder that holds model.
  std::filesystem::create_directory_symlink("../..", folder + "/device");
  std::filesystem::create_directories(root + "/proc");   // a machine's tree has both proc/ and sys/
  std::filesystem::create_directories(root + "/sys/block");
  std::filesystem::create_directory_symlink("../" + relative + "/block/sdz", root + "/sys/block/sdz");
  for (const Part& p : parts) {
    const std::string part = folder + "/sdz" + std::to_string(p.number);
    WriteFile(part + "/partition", std::to_string(p.number) + "\n");
    WriteFile(part + "/start", std::to_string(p.first * (block / 512)) + "\n");
    WriteFile(part + "/size", std::to_string((p.last - p.first + 1) * (block / 512)) + "\n");
  }
  // The udev record for device 8:0 reports a gpt table, matching the dev file written above.
  WriteFile(root + "/run/udev/data/b8:0", "E:ID_PART_TABLE_TYPE=gpt\n");
  // Only the first blocks of the disk are written; the root read finds the table in them.
  WriteFile(root + "/dev/sdz", image);
}

struct Listed {
  std::vector<std::string> rows;   // "number start size [name]"
};

// Describes class 3 on the given tree, using the vm fixture's CPUID table and clock. With
// diskReadable false, every disk read gives nothing, so only the kernel's list can supply
// partitions. The result is empty rows when there is no drive or no PARTITIONS.
Listed partitionsOf(const std::string& root, bool diskReadable) {
  FixtureMachine fixture("vm");
  const platform::SysRoot tree(root);
  FixtureProbe probe(tree);
  probe.noDiskAccess = !diskReadable;
  Machine machine{tree, fixture.cpuid(), fixture.time(), probe};
  const auto doc = describe(machine, 3);
  Listed listed;
  xmlNode* drive = at(xml::documentElement(doc.get()), "PHYSICALDRIVE");
  if (drive == nullptr || at(drive, "PARTITIONS") == nullptr) return listed;
  for (xmlNode* part : children(at(drive, "PARTITIONS"), "PART")) {
    listed.rows.push_back(textAt(part, "PARTNO") + " " + textAt(part, "STARTINGSECTOR") + " " + textAt(part, "SIZEINSECTORS") +
                          (at(part, "PARTNAME") != nullptr ? " " + textAt(part, "PARTNAME") : ""));
  }
  return listed;
}

// Cuts each row at its third space, dropping the name a root read adds: "1 2048 1048576 EFI
// System" becomes "1 2048 1048576". A row with fewer spaces is unchanged.
std::vector<std::string> withoutNames(std::vector<std::string> rows) {
  for (std::string& row : rows) {
    size_t spaces = 0;
    for (size_t i = 0; i < row.size(); ++i) {
      if (row[i] == ' ' && ++spaces == 3) {
        row.resize(i);
        break;
      }
    }
  }
  return rows;
}

struct GptCase {
  const char* name;
  uint32_t block;
  std::function<void(std::string&, uint32_t)> damage;   // nothing for an intact table
};

class GuidPartitionTable : public ::testing::TestWithParam<GptCase> {};

TEST_P(GuidPartitionTable, RootAndKernelListGiveTheSamePartitions) {
  const GptCase& c = GetParam();
  const uint64_t blocks = c.block == 512 ? 7814037168 : 976754646;   // a 4 TB disk either way
  // Entry 2 unused: numbers keep their gap, as the kernel numbers them.
  const std::vector<Part> parts = {{1, kEfiSystem, 2048 * 512 / c.block, 1050623 * 512 / c.block},
                                   {3, kLinuxFilesystem, 1050624 * 512 / c.block, blocks - 40}};
  std::string image = gptImage(c.block, blocks, parts);
  // The damage comes after the image is built, so the stored CRCs still describe the intact table.
  if (c.damage) c.damage(image, c.block);
  TempFolder tree;
  writeDisk(tree.path(), c.block, blocks, parts, image);

  const Listed asRoot = partitionsOf(tree.path(), true);
  const Listed asUser = partitionsOf(tree.path(), false);
  // Only partitions 1 and 3 exist in the kernel's list.
  ASSERT_EQ(asUser.rows.size(), 2u);
  // The start and size are compared in the disk's own blocks, not in 512-byte units. Partition 1
  // is 2048 plus 1048576 blocks at 512 bytes, and 256 plus 131072 blocks at 4096.
  EXPECT_EQ(asUser.rows[0], "1 " + std::to_string(parts[0].first) + " " + std::to_string(parts[0].last - parts[0].first + 1));
  EXPECT_EQ(withoutNames(asRoot.rows), asUser.rows);
  if (!c.damage) {
    EXPECT_NE(asRoot.rows[0].find("EFI System"), std::string::npos) << asRoot.rows[0];
    EXPECT_NE(asRoot.rows[1].find("Linux filesystem"), std::string::npos) << asRoot.rows[1];
  } else {
    EXPECT_EQ(asRoot.rows, asUser.rows) << "a damaged table is not trusted: the kernel's list stands in";
  }
}

// Each damage changes one field: a byte of the header CRC, a byte of the first entry's last block
// (covered by the entry CRC), the signature's first byte, or a header size larger than a block.
const GptCase kGptCases[] = {
    {"Intact512", 512, nullptr},
    {"Intact4096", 4096, nullptr},
    {"HeaderCrcWrong", 512, [](std::string& image, uint32_t block) { image[block + 16] ^= 0x01; }},
    {"EntryArrayCrcWrong", 512, [](std::string& image, uint32_t block) { image[2 * block + 40] ^= 0x01; }},
    {"SignatureMissing", 4096, [](std::string& image, uint32_t block) { image[block] = 'X'; }},
    {"HeaderSizeTooLarge", 512, [](std::string& image, uint32_t block) { put32(image, block + 12, block + 1); }},
};
// Names each instance after its case, such as Disks/GuidPartitionTable.HeaderCrcWrong.
INSTANTIATE_TEST_SUITE_P(Disks, GuidPartitionTable, ::testing::ValuesIn(kGptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GuidPartitionTable, ChecksumIsTheStandardCrc32) {
  // Inputs cover the empty string, one byte, the usual CRC check string and 1000 bytes with the
  // high bit set.
  for (const std::string& text : std::vector<std::string>{"", "a", "123456789", std::string(1000, '\xA5')}) {
    EXPECT_EQ(crc32(text), zcrc(text));
  }
}

}  // namespace
}  // namespace hvx::hwdesc::testing
