#pragma once
// Whether a text is a batch log of this program, read piece by piece so that a log of any
// length is known without being held whole. Every line of it, ended by CR LF, is one that the
// log writer produces:
//   - an empty line (the empty text of a run);
//   - a result line of the session log's form ("  " + name + result + two stamps, 76
//     characters), followed by the empty line the writer's own line end makes;
//   - a comment line: six blanks, at most 77 characters in all;
//   - after a comment line of exactly 77 characters, any line of at most 77 characters: a
//     comment's rest without the blanks, the form that logs of earlier versions hold;
//   - a line a full disk cut short: the start of a result line (followed by the empty line the
//     writer adds when it goes on after it) or a few blanks, the start of a comment.
// The form alone does not make a text ours: a letter indented six blanks has the comment form.
// A text is taken for a log lines may be added to only when it holds a result line, which only
// the writer makes, or nothing but empty lines. Its last line may be cut short; the writer then
// first adds the line ends it lacks (ending()), so the log stays in the form. The form never
// lets a log be emptied: a user's notes may hold a result line pasted from a log, so only the
// program's record of what it wrote decides that (written_logs.h).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/export.h"

namespace hvxtest {

class HVX_EXPORT BatchLogForm {
 public:
  // Takes the next bytes of the text; false once what was taken shows it is not in the form
  // (everything taken later is then passed over).
  bool take(std::string_view bytes);
  // The line ends that make everything taken whole lines of the form: "" when it already is,
  // what a cut-short last text lacks otherwise; nullopt when no line end makes it one.
  std::optional<std::string> ending() const;
  // True when everything taken is a batch log of ours: in the form (its last line possibly cut
  // short) and holding a result line or only empty lines.
  bool isOurs() const;

 private:
  void takeLine(std::string_view line);
  bool isWhole() const;

  std::string partial_;            // the bytes of the line not yet ended
  bool broken_ = false;
  bool awaitingEmptyLine_ = false;  // the last line was a result line, whole or cut short
  bool afterFullComment_ = false;   // the last line was a comment line of exactly 77 characters
  bool holdsResultLine_ = false;    // a whole result line was taken
  bool holdsText_ = false;          // a line that is not empty was taken
};

// The whole text through BatchLogForm: true when it is a batch log of ours.
HVX_EXPORT bool isBatchLogText(std::string_view text);

}  // namespace hvxtest
