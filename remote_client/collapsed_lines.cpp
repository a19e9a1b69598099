/*
 * A stream buffer behind the session's output: text written in is cut into lines at each newline,
 * and a token bucket kept per kind either prints each line or holds it back. A held line is only
 * counted, with the newest one kept. The next printed line of that kind carries the count, and
 * release or the destructor print the newest held line with the others counted. Text without its
 * newline waits in partial_ until one comes.
 */
#include "remote_client/collapsed_lines.h"

#include <algorithm>

namespace hvx::remoteclient {
namespace {

// Kinds remembered at most; the program prints a few dozen, so this is never reached unless
// something prints lines that vary in their first words.
constexpr std::size_t kMaxKinds = 1024;

std::string withCount(const std::string& line, std::size_t more) {
  return more == 0 ? line : line + " (and " + std::to_string(more) + " more like it)";
}

}  // namespace

CollapsedLines::CollapsedLines(std::ostream& out, Clock clock) : out_(out), clock_(std::move(clock)) {}

CollapsedLines::~CollapsedLines() {
  // A last line written without a newline is still printed, before the held lines are told.
  if (!partial_.empty()) line(partial_);
  for (auto& entry : kinds_) tell(entry.second);
  out_.flush();
}

std::string CollapsedLines::kindOf(std::string_view line) {
  std::string kind;
  for (std::size_t i = 0; i < line.size() && kind.size() < kKindChars; ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    // Only the first digit of a run becomes '#', so "<- 77 ignored" gives "<- # ignored".
    if (digit && i > 0 && line[i - 1] >= '0' && line[i - 1] <= '9') continue;
    kind += digit ? '#' : line[i];
  }
  return kind;
}

bool CollapsedLines::spend(Kind& kind) {
  const auto now = clock_();
  const double seconds = std::chrono::duration<double>(now - kind.refilled).count();
  // Tokens grow by one a second up to the burst: 0.3 tokens left and 2.5 seconds gone give 2.8,
  // one is spent and 1.8 stay.
  kind.tokens = std::min(kBurst, kind.tokens + std::max(0.0, seconds) * kLinesPerSecond);
  kind.refilled = now;
  if (kind.tokens < 1) return false;
  kind.tokens -= 1;
  return true;
}

void CollapsedLines::line(const std::string& text) {
  const std::string key = kindOf(text);
  auto it = kinds_.find(key);
  if (it == kinds_.end()) {
    // Only kinds with nothing held are forgotten, so no left-out count is lost.
    if (kinds_.size() >= kMaxKinds) std::erase_if(kinds_, [](const auto& k) { return k.second.leftOut == 0; });
    it = kinds_.emplace(key, Kind{kBurst, clock_(), 0, {}}).first;
  }
  Kind& kind = it->second;
  if (!spend(kind)) {
    ++kind.leftOut;
    kind.lastLeftOut = text;
    return;
  }
  out_ << withCount(text, kind.leftOut) << '\n';
  kind.leftOut = 0;
  kind.lastLeftOut.clear();
}

void CollapsedLines::tell(Kind& kind) {
  if (kind.leftOut == 0) return;
  // The printed line is one of those left out: five held print the newest with "(and 4 more like
  // it)".
  out_ << withCount(kind.lastLeftOut, kind.leftOut - 1) << '\n';
  kind.leftOut = 0;
  kind.lastLeftOut.clear();
}

void CollapsedLines::release() {
  bool printed = false;
  for (auto& [key, kind] : kinds_) {
    if (kind.leftOut == 0) continue;
    // The line a second this takes counts against the kind's own.
    spend(kind);
    tell(kind);
    printed = true;
  }
  if (printed) out_.flush();
}

void CollapsedLines::take(std::string_view text) {
  for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1)) {
    partial_.append(text.substr(0, end));
    line(partial_);
    partial_.clear();
  }
  partial_.append(text);
}

CollapsedLines::int_type CollapsedLines::overflow(int_type c) {
  // EOF writes nothing and is answered with a value other than EOF, so the stream does not fail.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  take(std::string_view(&ch, 1));
  return c;
}

std::streamsize CollapsedLines::xsputn(const char* s, std::streamsize n) {
  take(std::string_view(s, static_cast<std::size_t>(n)));
  return n;
}

int CollapsedLines::sync() {
  out_.flush();
  return 0;
}

}  // namespace hvx::remoteclient
