#include "testlib/log/batch_log_form.h"

#include "testlib/log/log_lines.h"

namespace hvxtest {
namespace {

// The longest line the writer makes: 77 characters of at most four bytes each.
constexpr std::size_t kMaxLineBytes = kLogCommentLineLength * 4;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "HH:MM:SS   HH:MM:SS", the end of a result line.
bool isStampPair(std::string_view text) {
  static constexpr std::string_view kShape = "00:00:00   00:00:00";
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == '0' ? !isDigit(text[i]) : text[i] != kShape[i]) return false;
  }
  return true;
}

// "  " + name in 45 characters + result in 10 + the two stamps.
bool isResultLine(std::string_view line, std::size_t length) {
  constexpr std::size_t kStamps = 19;
  return line.substr(0, 2) == "  " && line.size() >= kStamps &&
         length == 2 + kLogNameWidth + kLogResultWidth + kStamps && isStampPair(line.substr(line.size() - kStamps));
}

bool isCommentLine(std::string_view line, std::size_t length) {
  return line.substr(0, kLogCommentIndent) == std::string_view("      ", kLogCommentIndent) &&
         length <= kLogCommentLineLength;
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

bool BatchLogForm::complete() const { return !broken_ && partial_.empty() && !awaitingEmptyLine_; }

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
  if (resultBefore) {
    broken_ = true;
    return;
  }
  const std::size_t length = utf8Length(line);
  if (isCommentLine(line, length) || (fullCommentBefore && length <= kLogCommentLineLength)) {
    afterFullComment_ = length == kLogCommentLineLength;
  } else if (isResultLine(line, length)) {
    awaitingEmptyLine_ = true;
  } else {
    broken_ = true;
  }
}

bool isBatchLogText(std::string_view text) {
  BatchLogForm form;
  form.take(text);
  return form.complete();
}

}  // namespace hvxtest
