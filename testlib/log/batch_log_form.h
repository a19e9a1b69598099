#pragma once
// Whether a text is a batch log of this program: every line of it, ended by CR LF, is one that
// the log writer produces, read piece by piece so that a log of any length is known without
// being held whole. The lines the writer produces:
//   - an empty line (the empty text of a run);
//   - a result line of the session log's form ("  " + name + result + two stamps, 76
//     characters), followed by the empty line the writer's own line end makes;
//   - a comment line: six blanks, at most 77 characters in all;
//   - after a comment line of exactly 77 characters, any line of at most 77 characters: a
//     comment's rest without the blanks, the form that logs of earlier versions hold.
// Nothing after the last CR LF: the writer ends every text it writes.
#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/export.h"

namespace hvxtest {

class HVX_EXPORT BatchLogForm {
 public:
  // Takes the next bytes of the text; false once what was taken shows it is no batch log of
  // ours (everything taken later is then passed over).
  bool take(std::string_view bytes);
  // True when everything taken is a batch log of ours: only whole lines, and no result line
  // still waiting for its empty line.
  bool complete() const;

 private:
  void takeLine(std::string_view line);

  std::string partial_;            // the bytes of the line not yet ended
  bool broken_ = false;
  bool awaitingEmptyLine_ = false;  // the last line was a result line
  bool afterFullComment_ = false;   // the last line was a comment line of exactly 77 characters
};

// The whole text through BatchLogForm.
HVX_EXPORT bool isBatchLogText(std::string_view text);

}  // namespace hvxtest
