#pragma once
// The commands that act on the page shown: Clear Test Log, the four Copy commands and the text
// of the stand-alone page that Save as writes. They read the program's own page document, never
// what a browser shows, so nothing a page script might have changed gets into them.
#include <string>

#include "desk/pages/page_document.h"

namespace hvx::desk {

// The clipboard, text format only.
class IClipboard {
 public:
  virtual ~IClipboard() = default;
  virtual void clear() = 0;                          // removes every format
  virtual void setText(const std::string& text) = 0;
};

// The four Copy commands by their menu index.
enum class CopyKind { kAllText = 0, kAllHtml = 1, kTestLogText = 2, kTestLogHtml = 3 };

// Edit > Clear Test Log: empties divTestLog; a page without one is left alone.
void ClearTestLog(PageDocument* page);

// Edit > Copy by index (0-3). The Test Log variants on a page without divTestLog leave the
// clipboard as it was; the others always replace it.
void CopyPage(PageDocument* page, int index, IClipboard& clipboard);

// The text a reader sees in an element: text nodes in order, a line break after each block
// (paragraph, heading, row, list item, div, br) and a tab between table cells; no scripts or
// style sheets. Runs of blanks within a line fold to one blank.
std::string visibleText(const Element& element);

// The stand-alone page: 64 lines separated by CR LF and one more CR LF after the last. Line 1
// carries the title, line 64 the body; both go in as they are.
std::string StandAlonePage(const std::string& title, const std::string& bodyHtml);

// The title and body of a page document for the stand-alone page. Characters outside ASCII
// become numeric character references, so the file reads the same in any code page.
std::string pageTitle(PageDocument& page);
std::string pageBodyHtml(PageDocument& page);
std::string asciiHtml(const std::string& utf8);

}  // namespace hvx::desk
