#include "testlib/log/log_lines.h"

#include "runtime/date_format.h"
#include "runtime/text.h"

namespace hvxtest {
namespace {

bool startsCharacter(unsigned char byte) { return (byte & 0xC0) != 0x80; }

std::string padded(const std::string& text, std::size_t width) {
  const std::size_t length = utf8Length(text);
  return length >= width ? text : text + std::string(width - length, ' ');
}

}  // namespace

std::size_t utf8Length(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char byte : text) count += startsCharacter(byte) ? 1 : 0;
  return count;
}

std::string utf8Prefix(const std::string& text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (startsCharacter(static_cast<unsigned char>(text[i]))) {
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

std::string sessionLogResultLine(const std::string& name, const std::string& result, const hvx::DateTime& start,
                                 const hvx::DateTime& end) {
  const std::string visible = hvx::showControls(name);   // a name's line end starts no line
  const std::string shown = utf8Length(visible) > kLogNameMaxLength ? utf8Prefix(visible, kLogNameMaxLength) : visible;
  return "  " + padded(shown, kLogNameWidth) + padded(result, kLogResultWidth) + hvx::timeStamp(start) + "   " +
         hvx::timeStamp(end) + "\r\n";
}

std::string sessionLogComment(const std::string& raw) {
  // Its own line ends and other controls shown, never obeyed: every line the comment takes
  // is one of the writer's, whatever the text's source.
  const std::string message = hvx::showControls(raw);
  const std::string indent(kLogCommentIndent, ' ');
  constexpr std::size_t kPerLine = kLogCommentLineLength - kLogCommentIndent;
  std::string out = indent;
  out.reserve(message.size() + (message.size() / kPerLine + 1) * (kLogCommentIndent + 2));
  std::size_t onLine = 0;
  for (const char c : message) {
    const bool newCharacter = startsCharacter(static_cast<unsigned char>(c));
    if (newCharacter && onLine == kPerLine) {
      // A full line with more text to come.
      out += "\r\n" + indent;
      onLine = 0;
    }
    out += c;
    if (newCharacter) ++onLine;
  }
  return out;
}

}  // namespace hvxtest
