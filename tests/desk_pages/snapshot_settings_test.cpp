// The stored form of the summary-report settings: split for the report, joined for the Options
// dialog, and the report's header built from them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desk/pages/snapshot/snapshot_report.h"
#include "desk/pages/snapshot/snapshot_settings.h"
#include "runtime/error.h"

namespace hvx::desk {
namespace {

// The separator is one character but two bytes in UTF-8, so byte counts of stored lists grow by
// two per separator.
const std::string D = "\u00B7";   // the separator
// The stored form opens with a separator and closes each field with one, so dots(n + 1) holds n
// empty fields: dots(14) is the 13 empty owner fields.
std::string dots(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += D;
  return s;
}
// Twenty rating values between 21 separators. That is 60 digits plus 21 dots, 81 characters, and
// 102 bytes because each dot takes two.
const std::string kDefaultRating =
    D + "500" + D + "600" + D + "700" + D + "1500" + D + "1000" + D + "2000" + D + "3000" + D + "4000" + D + "128" + D +
    "256" + D + "512" + D + "1024" + D + "30" + D + "60" + D + "120" + D + "250" + D + "8" + D + "32" + D + "64" + D +
    "256" + D;

// An empty fields value means the split refuses the whole text rather than returning the fields it
// found.
struct SplitCase {
  const char* what;
  std::string stored;
  size_t count;
  std::optional<std::vector<std::string>> fields;
};

// The traced cases show the first character is dropped whatever it is, even a two-byte letter. For
// example, "Xab·def·" gives "ab" and "def", and every field must then end at a ·.
TEST(SnapSettings, SplitTakesTheFirstCharacterAsSeparatorAndNeedsOneMorePerField) {
  const std::vector<SplitCase> cases = {
      {"three fields", D + "a" + D + D + "c " + D, 3, std::vector<std::string>{"a", "", "c "}},
      {"text after the last needed separator is ignored", D + "a" + D + "b" + D + "rest", 2,
       std::vector<std::string>{"a", "b"}},
      {"first character not a separator", "Xab" + D + "def" + D, 2, std::vector<std::string>{"ab", "def"}},
      {"first character is a multi-byte letter", "\u00E9ab" + D + "x" + D, 2, std::vector<std::string>{"ab", "x"}},
      {"one separator short", D + "a" + D + "b", 2, std::nullopt},
      {"empty text", "", 1, std::nullopt},
  };
  // Text after the last needed separator never fails a split; a field left unclosed always does.
  for (const SplitCase& c : cases) EXPECT_EQ(splitSnapFields(c.stored, c.count), c.fields) << c.what;
}

// What the Options dialog shows from a stored list: every complete field up front, even when
// the list is too short for the report.
TEST(SnapSettings, LeadingFieldsStopAtTheFirstUnclosedField) {
  // Same inputs as a split, but the expected result is a plain list, since this form never fails.
  struct Case {
    const char* what;
    std::string stored;
    size_t count;
    std::vector<std::string> fields;
  };
  // "abc·def·" asked for 13 gives only "bc" and "def": the first character is dropped and no empty
  // fields are made up. dots(20) is cut to 13 fields.
  const std::vector<Case> cases = {
      {"short list keeps what it has", "abc" + D + "def" + D, 13, {"bc", "def"}},
      {"an unclosed field is not read", D + "a" + D + "b", 13, {"a"}},
      {"empty text", "", 13, {}},
      {"at most count fields", dots(20), 13, std::vector<std::string>(13, "")},
      {"ratings shorter than twenty", D + "500" + D + "600" + D, 20, {"500", "600"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitSnapLeadingFields(c.stored, c.count), c.fields) << c.what;
}

// Thirteen owner fields need 14 separators, so dots(13) is refused. The rating text "·500··" plus
// dots(19) has 22 separators; its empty second and last fields read back as "0".
TEST(SnapSettings, OwnerNeedsFourteenSeparatorsAndRatingReadsEmptyAsZero) {
  EXPECT_FALSE(splitSnapOwner(dots(13)));
  ASSERT_TRUE(splitSnapOwner(dots(14)));
  EXPECT_EQ(*splitSnapOwner(dots(20)), std::vector<std::string>(13, ""));
  auto rating = splitSnapRating(D + "500" + D + D + dots(19));
  ASSERT_TRUE(rating);
  EXPECT_EQ((*rating)[0], "500");
  EXPECT_EQ((*rating)[1], "0");
  EXPECT_EQ((*rating)[19], "0");
  // A trailing character that is no separator is not counted.
  EXPECT_EQ(countSnapSeparators(dots(13) + "x"), 13u);
}

// Joining trims each field, so 20 fields of two spaces join to bare dots(21). Reading back drops
// the spaces around "Ann Lee".
TEST(SnapSettings, JoinWritesTheStoredFormThatSplitReadsBack) {
  EXPECT_EQ(joinSnapOwner(std::vector<std::string>(13, "")), dots(14));
  EXPECT_EQ(joinSnapRating(std::vector<std::string>(20, "  ")), dots(21));
  std::vector<std::string> owner(13, "");
  owner[0] = "  Ann Lee ";
  // The typed · comes back as "." after the round trip, and the stored text keeps exactly 14
  // separators.
  owner[2] = "Main St " + D + " 4";   // a separator typed in a field must not shift the later fields
  owner[12] = "Tech";
  const std::string stored = joinSnapOwner(owner);
  EXPECT_EQ(countSnapSeparators(stored), 14u);
  auto back = splitSnapOwner(stored);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)[0], "Ann Lee");
  EXPECT_EQ((*back)[2], "Main St . 4");
  EXPECT_EQ((*back)[12], "Tech");
  // The ratings of a first start are the stored default, byte for byte.
  auto defaults = splitSnapRating(kDefaultRating);
  ASSERT_TRUE(defaults);
  // Round-tripping the default must give the same bytes, because joined text is what gets stored.
  EXPECT_EQ(joinSnapRating(*defaults), kDefaultRating);
  EXPECT_EQ(kDefaultRating.size(), 81u + 21u);   // 81 characters, the 21 dots two bytes each
}

// Only a string of exactly 20 characters is read flag by flag; 19 or 21 characters tick all 20
// boxes.
TEST(SnapSettings, ContentFlagsTickEveryBoxUnlessExactlyTwentyCharacters) {
  EXPECT_EQ(splitSnapContent("1111111111111111111"), std::vector<bool>(20, true));
  EXPECT_EQ(splitSnapContent("111111111111111111111"), std::vector<bool>(20, true));
  std::vector<bool> alternate(20);
  for (size_t i = 0; i < 20; ++i) alternate[i] = i % 2 == 0;
  EXPECT_EQ(splitSnapContent("10101010101010101010"), alternate);
  EXPECT_EQ(joinSnapContent(alternate), "10101010101010101010");
  // The index is 1-based: position 2 of "10" is "0", and a position past the end gives "".
  EXPECT_EQ(snapContentFlag("10", 2), "0");
  EXPECT_EQ(snapContentFlag("10", 3), "");
}

// ---- The report's header ------------------------------------------------------------------

std::string values(const std::vector<std::string>& v) {
  // Numbers each value from 1 and writes an empty one as a self-closing element, the way the
  // report header serializes it.
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    out += v[i].empty() ? "<value" + n + "/>" : "<value" + n + ">" + v[i] + "</value" + n + ">";
  }
  return out;
}

struct HeaderCase {
  const char* what;
  std::string owner, rating, content;
  int32_t disks;
  std::string expected;
};

// With the default disk count of 120, totalspace comes out as " 120", leading space included.
TEST(SnapshotHeader, SettingsStringsBecomeTheReportXml) {
  const std::string complistAll =
      "<complist><header>1</header><system>1</system><processor>1</processor><memory>1</memory><hdd>1</hdd><cd>1</cd>"
      "<floppy>1</floppy><videocard>1</videocard><monitor>1</monitor><netcard>1</netcard><modem>1</modem>"
      "<sound>1</sound><keyboard>1</keyboard><mouse>1</mouse><serial>1</serial><parallel>1</parallel><usb>1</usb>"
      "<pci>1</pci><sysdevices>1</sysdevices><ide>1</ide></complist>";
  // Ten flags "1011111111" fill header through netcard; every later class gets an empty element,
  // not a 0.
  const std::string complistTen =
      "<complist><header>1</header><system>0</system><processor>1</processor><memory>1</memory><hdd>1</hdd><cd>1</cd>"
      "<floppy>1</floppy><videocard>1</videocard><monitor>1</monitor><netcard>1</netcard><modem/><sound/><keyboard/>"
      "<mouse/><serial/><parallel/><usb/><pci/><sysdevices/><ide/></complist>";
  const std::string defaultsHeader =
      "<headercomp><cputype>" + values({"500", "600", "700", "1500"}) + "</cputype><cpuspeed>" +
      values({"1000", "2000", "3000", "4000"}) + "</cpuspeed><memory>" + values({"128", "256", "512", "1024"}) +
      "</memory><diskspace><totalspace> 120</totalspace>" + values({"30", "60", "120", "250"}) +
      "</diskspace><videomemory>" + values({"8", "32", "64", "256"}) + "</videomemory></headercomp>";
  std::vector<std::string> emptyOwner(13, "");
  std::vector<std::string> typedOwner = emptyOwner;
  typedOwner[0] = "A &amp; B &lt;x&gt;";
  typedOwner[12] = "Tech";
  // One separator opens, twelve more close the first field and eleven empty ones, and the final
  // one closes "Tech" as field 12. The header must escape the typed & and <.
  std::string owner = D + "A & B <x>" + dots(12) + "Tech" + D;

  const std::vector<HeaderCase> cases = {
      {"defaults", dots(20), kDefaultRating, "11111111111111111111", 120,
       "<myroot><ownerinfo>" + values(emptyOwner) + "</ownerinfo>" + defaultsHeader + complistAll + "</myroot>"},
      {"reserved characters typed by the owner, ten flags", owner, kDefaultRating, "1011111111", 120,
       "<myroot><ownerinfo>" + values(typedOwner) + "</ownerinfo>" + defaultsHeader + complistTen + "</myroot>"},
  };
  for (const HeaderCase& c : cases) {
    auto ownerFields = splitSnapOwner(c.owner);
    auto ratingFields = splitSnapRating(c.rating);
    ASSERT_TRUE(ownerFields && ratingFields) << c.what;
    auto doc = snapshotHeaderDocument(*ownerFields, *ratingFields, c.content, c.disks);
    EXPECT_EQ(reportText(doc.get()), c.expected) << c.what;
  }
  // An empty rating field is a 0 in the report.
  auto rating = splitSnapRating(D + D + kDefaultRating.substr(2 * D.size() + 3));
  ASSERT_TRUE(rating);
  auto doc = snapshotHeaderDocument(emptyOwner, *rating, "", 0);
  EXPECT_NE(reportText(doc.get()).find("<cputype><value1>0</value1><value2>600</value2>"), std::string::npos);
  EXPECT_NE(reportText(doc.get()).find("<totalspace> 0</totalspace>"), std::string::npos);
}

// ---- Disk totals --------------------------------------------------------------------------

xml::DocumentPtr disks(const std::vector<std::string>& sizes) {
  std::string text = "<HARDDISKS>";
  for (const std::string& size : sizes)
    text += size == "-" ? "<PHYSICALDRIVE><MODELNO>x</MODELNO></PHYSICALDRIVE>"
                        : "<PHYSICALDRIVE><DISKSIZE>" + size + "</DISKSIZE></PHYSICALDRIVE>";
  text += "<PHYSICALDRIVESNO>" + std::to_string(sizes.size()) + "</PHYSICALDRIVESNO></HARDDISKS>";
  return xml::DocumentPtr(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET));
}

// Rounding happens per drive before summing. Two 0.4 GB drives give 0, not the 1 that 0.8 would
// round to. 74.5 rounds to 74 and 0.5 to 0, so the total is 74. 2000398934016 bytes is about
// 1863.02 GiB, which gives 1863.
TEST(SnapshotDiskTotal, RoundsHalfToEvenAtEveryStep) {
  const double G = 1024.0 * 1024 * 1024;
  auto bytes = [&](double gib) { return std::to_string(static_cast<long long>(gib * G)); };
  struct Case {
    const char* what;
    std::vector<std::string> sizes;
    const char* text;
  } cases[] = {
      {"two drives of 0.4 GB", {bytes(0.4), bytes(0.4)}, " 0"},
      {"74.5 GB then 0.5 GB", {bytes(74.5), bytes(0.5)}, " 74"},
      {"drives without DISKSIZE are skipped", {"-", bytes(120), "-"}, " 120"},
      {"no drives", {}, " 0"},
      {"2 TB and a drive without geometry", {"2000398934016", "-"}, " 1863"},
  };
  for (const Case& c : cases) EXPECT_EQ(diskTotalText(diskTotalGigabytes(disks(c.sizes).get())), c.text) << c.what;
  // With no document the total is 0, not an error.
  EXPECT_EQ(diskTotalGigabytes(nullptr), 0);
}

// A size that is no number throws a type-mismatch error. A total too large for 32 bits, such as
// 1e19 bytes, throws an overflow error; a call that does not throw gives 0 here.
TEST(SnapshotDiskTotal, TextThatIsNoNumberOrATotalBeyond32BitsFails) {
  auto number = [](const std::vector<std::string>& sizes) {
    try {
      diskTotalGigabytes(disks(sizes).get());
    } catch (const RuntimeError& e) {
      return e.number();
    }
    return 0;
  };
  EXPECT_EQ(number({"big"}), kErrTypeMismatch);
  EXPECT_EQ(number({"1e19"}), kErrOverflow);
}

}  // namespace
}  // namespace hvx::desk
