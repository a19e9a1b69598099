#include "hwdesc/id_lists.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "hwdesc/id_list_file.h"
#include "runtime/text.h"

namespace hvx::hwdesc {
namespace {

constexpr uint64_t kNone = std::string_view::npos;

// The longest name in the lists the system ships has under 200 characters. A longer one is cut
// and says so, so that a list holding a huge name cannot make each device it names huge.
constexpr size_t kMaxNameChars = 256;
// What is read of a name: more bytes than kMaxNameChars characters can take (four at most
// each), so a name that fills them is longer than that.
constexpr size_t kNameBytes = 4 * kMaxNameChars + 4;

// A whole line of a list, from its first byte to its line feed, with its first bytes (enough to
// tell a vendor's line and a device's line), read before the scan for its end moves on.
struct Line {
  static constexpr size_t kHeadBytes = 7;
  uint64_t start = 0;
  uint64_t end = 0;
  std::string head;
  uint64_t length() const { return end - start; }
};

// The line that starts at `start`; nullopt when the list ends (or fails) before its line feed.
std::optional<Line> lineAt(IdListWindow& list, uint64_t start) {
  Line line{start, 0, std::string(list.bytes(start, Line::kHeadBytes))};
  line.end = list.lineEnd(start);
  if (line.end == kNone) return std::nullopt;
  line.head.resize(std::min<uint64_t>(line.head.size(), line.length()));
  return line;
}

std::optional<uint16_t> hex4(std::string_view text) {
  if (text.size() < 4) return std::nullopt;
  uint16_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + 4, value, 16);
  if (ec != std::errc() || end != text.data() + 4) return std::nullopt;
  return value;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// "8086  Intel Corporation": four hexadecimal digits at the start of the line, a blank.
std::optional<uint16_t> vendorId(const Line& line) {
  if (line.length() < 6 || line.head[4] != ' ') return std::nullopt;
  return hex4(line.head);
}

// A vendor's line and its id.
struct VendorLine {
  Line line;
  uint16_t id = 0;
};

// The first vendor line that starts at or after offset and before limit; nullopt when none
// does (the class and language tables at the end hold no vendor lines). The scan stops at the
// limit: a vendor's devices and subsystems can fill hundreds of kilobytes.
std::optional<VendorLine> vendorLineFrom(IdListWindow& list, uint64_t offset, uint64_t limit) {
  uint64_t at = offset;
  if (offset > 0 && list.bytes(offset - 1, 1) != "\n") {
    const uint64_t end = list.lineEnd(offset);
    if (end == kNone) return std::nullopt;
    at = end + 1;
  }
  for (auto line = lineAt(list, at); line && line->start < limit; line = lineAt(list, line->end + 1)) {
    if (const auto id = vendorId(*line)) return VendorLine{*line, *id};
  }
  return std::nullopt;
}

std::optional<Line> findVendor(IdListWindow& list, uint16_t vendor) {
  // The vendor's line, when listed, starts in [low, high).
  uint64_t low = 0;
  uint64_t high = list.size();
  while (high - low > 4096) {
    const uint64_t middle = low + (high - low) / 2;
    const auto found = vendorLineFrom(list, middle, high);
    if (!found) {
      high = middle;
      continue;
    }
    if (found->id == vendor) return found->line;
    if (found->id > vendor) {
      high = middle;   // the first vendor line from the middle on is already past it
    } else {
      low = found->line.start + 1;
    }
  }
  for (auto found = vendorLineFrom(list, low, high); found; found = vendorLineFrom(list, found->line.end + 1, high)) {
    if (found->id == vendor) return found->line;
    if (found->id > vendor) break;
  }
  return std::nullopt;
}

// Where the vendor's line lies, looked for once per version of the list: the vendor's name and
// each of its devices ask for it.
std::optional<Line> vendorLine(IdListWindow& list, uint16_t vendor) {
  if (const auto noted = list.noted(vendor)) {
    if (noted->first == kNone) return std::nullopt;
    return Line{noted->first, noted->second, {}};
  }
  const auto line = findVendor(list, vendor);
  list.note(vendor, line ? IdListNotes::Span{line->start, line->end} : IdListNotes::Span{kNone, kNone});
  return line;
}

// The name that fills a line from `from` on, within kMaxNameChars characters: a longer one is
// cut on a character boundary and ends in "..." and a note that it was cut. Only the name's
// first kNameBytes are read.
std::string listedName(IdListWindow& list, uint64_t from, const Line& line) {
  const uint64_t length = line.end - from;
  const std::string_view read = list.bytes(from, static_cast<size_t>(std::min<uint64_t>(length, kNameBytes)));
  const bool more = read.size() < length;   // the line goes on past what was read
  const std::string_view name = trimmed(read);
  std::string shown = capCharacters(name, kMaxNameChars);
  const bool cut = more || shown.size() < name.size();   // what capCharacters cut is always shorter
  if (cut && shown.size() >= name.size()) shown += "...";
  if (cut) shown += " (name cut at " + std::to_string(kMaxNameChars) + " characters)";
  return shown;
}

const std::vector<const char*>& listPaths(IdList list) {
  static const std::vector<const char*> pci = {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"};
  static const std::vector<const char*> usb = {"/usr/share/misc/usb.ids", "/usr/share/hwdata/usb.ids",
                                               "/var/lib/usbutils/usb.ids"};
  return list == IdList::Pci ? pci : usb;
}

}  // namespace

std::string idListVendor(const platform::SysRoot& root, IdList list, uint16_t vendor) {
  return searchIdList(root, listPaths(list), uint64_t{1} << 32 | vendor, [&](IdListWindow& text) {
    const auto line = vendorLine(text, vendor);
    return line ? listedName(text, line->start + 5, *line) : std::string();
  });
}

std::string idListProduct(const platform::SysRoot& root, IdList list, uint16_t vendor, uint16_t product) {
  return searchIdList(root, listPaths(list), uint64_t{vendor} << 16 | product, [&](IdListWindow& text) {
    const auto owner = vendorLine(text, vendor);
    if (!owner) return std::string();
    // Products follow their vendor, one tab in ("\t1c03  GP106"); subsystems two tabs in;
    // comments may stand between them.
    for (auto line = lineAt(text, owner->end + 1); line; line = lineAt(text, line->end + 1)) {
      const std::string& head = line->head;
      if (head.empty() || head.front() == '#') continue;
      if (head.front() != '\t') break;
      if (line->length() < 7 || head[1] == '\t' || head[5] != ' ') continue;
      if (hex4(head.substr(1)) == product) return listedName(text, line->start + 6, *line);
    }
    return std::string();
  });
}

}  // namespace hvx::hwdesc
