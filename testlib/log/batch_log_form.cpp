#include "testlib/log/batch_log_form.h"

#include "testlib/log/log_lines.h"

namespace hvxtest {
namespace {

// The longest line the writer makes: 77 characters of at most four bytes each.
constexpr std::size_t kMaxLineBytes = kLogCommentLineLength * 4;

// A result line: "  " + name in 45 characters + result in 10 + "HH:MM:SS   HH:MM:SS".
constexpr std::string_view kStampsShape = "00:00:00   00:00:00";
constexpr std::size_t kStampsFrom = 2 + kLogNameWidth + kLogResultWidth;
constexpr std::size_t kResultLineLength = kStampsFrom + kStampsShape.size();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True when `text` is the two stamps or their start.
bool startsAsStamps(std::string_view text) {
  if (text.size() > kStampsShape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (kStampsShape[i] == '0' ? !isDigit(text[i]) : text[i] != kStampsShape[i]) return false;
  }
  return true;
}

bool holdsControl(std::string_view line) {
  for (const char c : line)
    if (static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

// True when `line` (of `length` characters) is a result line, or its start when `cut`.
bool isResultLine(std::string_view line, std::size_t length, bool cut) {
  if (line.substr(0, 2) != "  " || (cut ? length >= kResultLineLength : length != kResultLineLength)) return false;
  if (cut && holdsControl(line)) return false;   // what is left of a line of the writer's holds none
  const std::size_t stampsAt = utf8Prefix(std::string(line), kStampsFrom).size();
  return startsAsStamps(line.substr(stampsAt)) && (cut || line.size() - stampsAt == kStampsShape.size());
}

bool isCommentLine(std::string_view line, std::size_t length) {
  return line.substr(0, kLogCommentIndent) == std::string_view("      ", kLogCommentIndent) &&
         length <= kLogCommentLineLength;
}

// Fewer blanks than a comment's indent: what is left of a comment a full disk cut short.
bool isCommentStart(std::string_view line) {
  return line.size() < kLogCommentIndent && line.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

bool BatchLogForm::take(std::string_view bytes) {
  while (!broken_ && !bytes.empty()) {
    if (!partial_.empty() && partial_.back() == '\r' && bytes.front() == '\n') {
      // A CR LF split between two pieces.
      partial_.pop_back();
      takeLine(partial_);
      partial_.clear();
      bytes.remove_prefix(1);
      continue;
    }
    const std::size_t end = bytes.find("\r\n");
    const std::string_view piece = bytes.substr(0, end);
    if (partial_.size() + piece.size() > kMaxLineBytes + 1) {   // + a CR that may start the line end
      broken_ = true;
      break;
    }
    if (end == std::string_view::npos) {
      partial_.append(piece);
      break;
    }
    if (partial_.empty()) {
      takeLine(piece);
    } else {
      partial_.append(piece);
      takeLine(partial_);
      partial_.clear();
    }
    bytes.remove_prefix(end + 2);
  }
  return !broken_;
}

bool BatchLogForm::isWhole() const { return !broken_ && partial_.empty() && !awaitingEmptyLine_; }

std::optional<std::string> BatchLogForm::ending() const {
  // What an interrupted text may lack: the end of its last line, the empty line after a
  // result line, or both.
  for (const std::string_view lacking : {"", "\n", "\r\n", "\n\r\n", "\r\n\r\n"}) {
    BatchLogForm ended = *this;
    ended.take(lacking);
    if (ended.isWhole()) return std::string(lacking);
  }
  return std::nullopt;
}

bool BatchLogForm::isOurs() const {
  const std::optional<std::string> lacking = ending();
  if (!lacking) return false;
  BatchLogForm ended = *this;
  ended.take(*lacking);
  return ended.holdsResultLine_ || !ended.holdsText_;
}

void BatchLogForm::takeLine(std::string_view line) {
  if (line.size() > kMaxLineBytes) {
    broken_ = true;
    return;
  }
  const bool resultBefore = awaitingEmptyLine_;
  const bool fullCommentBefore = afterFullComment_;
  awaitingEmptyLine_ = false;
  afterFullComment_ = false;
  if (line.empty()) return;
  holdsText_ = true;
  if (resultBefore) {
    broken_ = true;
    return;
  }
  const std::size_t length = utf8Length(line);
  if (isCommentLine(line, length) || (fullCommentBefore && length <= kLogCommentLineLength)) {
    afterFullComment_ = length == kLogCommentLineLength;
  } else if (isResultLine(line, length, false)) {
    awaitingEmptyLine_ = true;
    holdsResultLine_ = true;
  } else if (isCommentStart(line)) {
    // A comment cut short: nothing follows it in particular.
  } else if (isResultLine(line, length, true)) {
    awaitingEmptyLine_ = true;   // a result line cut short, ended by the writer as a whole one is
  } else {
    broken_ = true;
  }
}

bool isBatchLogText(std::string_view text) {
  BatchLogForm form;
  form.take(text);
  return form.isOurs();
}

}  // namespace hvxtest
