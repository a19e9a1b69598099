/*
 * Answers CPUID queries either from the processor through the compiler's intrinsic or from a
 * recorded text table. parse reads the text line by line and cuts off '#' comments. It splits on
 * spaces, tabs and colons and requires exactly six hex words. Each line is stored in a map keyed
 * by (leaf, subleaf), and query answers zeros for keys not present.
 */
#include "hwdesc/cpuid_source.h"

#include <cpuid.h>

#include <charconv>
#include <vector>

namespace hvx::hwdesc {

bool HardwareCpuid::supported() const {
  // Every x86_64 processor has CPUID; the check of EFLAGS.ID only matters on 32-bit ones.
  return true;
}

// Runs CPUID with the leaf in EAX and the subleaf in ECX.
CpuidRegisters HardwareCpuid::query(uint32_t leaf, uint32_t subleaf) const {
  CpuidRegisters r;
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

namespace {

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ':')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ':') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool parseHex(std::string_view word, uint32_t& value) {
  // The "0x" prefix is optional: "0x1F" and "1F" both give 31. A value wider than 32 bits is out
  // of range and fails.
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) word.remove_prefix(2);
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
  return ec == std::errc() && end == word.data() + word.size();
}

}  // namespace

std::optional<CpuidTable> CpuidTable::parse(std::string_view text, std::string* error) {
  CpuidTable table;
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++lineNumber;
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const auto parts = words(line);
    if (parts.empty()) continue;
    // "nocpuid" counts only as the sole word of a line; leaves after it are still read.
    if (parts.size() == 1 && parts[0] == "nocpuid") {
      table.supported_ = false;
      continue;
    }
    uint32_t v[6] = {};
    bool ok = parts.size() == 6;
    for (size_t i = 0; ok && i < 6; ++i) ok = parseHex(parts[i], v[i]);
    if (!ok) {
      // The first bad line ends the parse; its 1-based number counts blank and comment lines too.
      if (error != nullptr) *error = "line " + std::to_string(lineNumber) + " is not '<leaf> <subleaf>: <eax> <ebx> <ecx> <edx>'";
      return std::nullopt;
    }
    // A repeated leaf and subleaf overwrites the earlier line.
    table.set(v[0], v[1], CpuidRegisters{v[2], v[3], v[4], v[5]});
  }
  return table;
}

CpuidRegisters CpuidTable::query(uint32_t leaf, uint32_t subleaf) const {
  const auto it = leaves_.find({leaf, subleaf});
  return it != leaves_.end() ? it->second : CpuidRegisters{};
}

}  // namespace hvx::hwdesc
