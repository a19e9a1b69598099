/*
 * Reads one random tip from a tips file. SetFileName must succeed first: it checks the first line,
 * takes the tip count and keeps the path. GetTip then draws an index from the count, reopens the
 * file and scans forward to the tip with that number.
 */
#include "desk/tools/tip_file.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "runtime/random.h"
#include "runtime/text.h"

namespace hvx::desk {
namespace {

bool readLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // Drops the CR of a CR LF ending, so tags and trimming see the same text with either line
  // ending.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool contains(const std::string& line, const char* tag) { return line.find(tag) != std::string::npos; }

}  // namespace

CTipFile::CTipFile(bool seedFromClock) {
  if (seedFromClock) randomizeFromTimer();
}

bool CTipFile::SetFileName(const std::string& strFileName, std::string& strError) {
  std::ifstream in(strFileName, std::ios::binary);
  std::string line;
  if (!in || !readLine(in, line)) {
    strError = "53 File not found: " + strFileName;
    return false;
  }
  const std::string open = "<TIPSNO>";
  const size_t at = line.find(open);
  // A first line without "<TIPSNO>" is accepted and leaves the count as it was.
  if (at != std::string::npos) {
    const size_t from = at + open.size();
    const size_t close = line.find("</TIPSNO>", from);
    if (close == std::string::npos) {
      strError = "5 Invalid procedure call or argument";
      return false;
    }
    const std::string digits = trimBlanks(line.substr(from, close - from));
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(digits.c_str(), &end, 10);
    // The whole trimmed text must be a decimal number that fits 32 bits, so "12a", an empty text
    // and out-of-range values all fail.
    if (digits.empty() || *end != '\0' || errno == ERANGE || value > INT32_MAX || value < INT32_MIN) {
      strError = "13 Type mismatch";
      return false;
    }
    count_ = value < 0 ? 0 : static_cast<int32_t>(value);
  }
  fileName_ = strFileName;
  return true;
}

std::unique_ptr<CTip> CTipFile::GetTip(std::string& strError) {
  // The product is truncated: with a count of 10 and rnd() giving 0.37, the index is 3, the fourth
  // tip.
  const int32_t index = static_cast<int32_t>(static_cast<double>(rnd()) * count_);
  std::ifstream in(fileName_, std::ios::binary);
  if (!in) {
    strError = "53 File not found: " + fileName_;
    return nullptr;
  }
  auto tip = std::make_unique<CTip>();
  std::string line;
  int32_t number = 0;
  // Content lines up to the line holding `end`; false when the file ends first.
  auto collect = [&](const char* end, std::string& out) {
    while (readLine(in, line)) {
      if (contains(line, end)) return true;
      out += trimBlanks(line) + "\r\n";
    }
    return false;
  };
  while (readLine(in, line)) {
    if (!contains(line, "<TIPTITLE>")) continue;
    // Every title tag is counted, so the tips before the drawn one are passed over line by line. A
    // count of 0 gives index 0 and reads the first tip.
    if (number++ != index) continue;
    std::string title, text;
    // The single readLine between the two collects skips the "<TIPTEXT>" line.
    if (!collect("</TIPTITLE>", title) || !readLine(in, line) || !collect("</TIPTEXT>", text)) {
      strError = "62 Input past end of file";
      return nullptr;
    }
    tip->Title(title);
    tip->Text(text);
  }
  return tip;
}

}  // namespace hvx::desk
