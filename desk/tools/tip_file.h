#pragma once
// The tips of the day: the reader of "tips.txt" and one tip.
//
// File format (lines end with CR LF or LF): line 1 "<TIPSNO>n</TIPSNO>"; then per tip a line
// holding "<TIPTITLE>", title lines, a line holding "</TIPTITLE>", the "<TIPTEXT>" line, text
// lines and a line holding "</TIPTEXT>". Content lines are trimmed of blanks and each ends
// with CR LF in the tip.
#include <cstdint>
#include <memory>
#include <string>

namespace hvx::desk {

class CTip {
 public:
  const std::string& Title() const { return title_; }
  void Title(const std::string& strData) { title_ = strData; }
  const std::string& Text() const { return text_; }
  void Text(const std::string& strData) { text_ = strData; }

 private:
  std::string title_, text_;
};

class CTipFile {
 public:
  // Seeds the program's random sequence from the clock unless `seedFromClock` is false
  // (tests seed it themselves).
  explicit CTipFile(bool seedFromClock = true);

  // Reads the count from line 1 and remembers the path. False (strError filled) when the file
  // cannot be opened, or the count is not closed or not a number.
  bool SetFileName(const std::string& strFileName, std::string& strError);
  // A randomly drawn tip: index = int(rnd() × count). Title and text are empty when the file
  // holds fewer tips than the index. Null (strError filled) when the file cannot be read or
  // ends inside the drawn tip.
  std::unique_ptr<CTip> GetTip(std::string& strError);

  int32_t count() const { return count_; }
  const std::string& fileName() const { return fileName_; }

 private:
  std::string fileName_;
  int32_t count_ = 0;   // never negative
};

}  // namespace hvx::desk
