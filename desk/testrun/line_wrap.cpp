#include "desk/testrun/line_wrap.h"

namespace hvx::desk {

qreal layOutWrapped(QTextLayout& layout, qreal width) {
  const QString& text = layout.text();
  // Each line is first filled with as much as fits, then, where that ends inside a word, taken
  // back to the last blank before the word. A line break in the text ends a line either way.
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal height = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    const int start = line.textStart();
    const int end = start + line.textLength();
    if (end < text.size() && !text[end].isSpace() && !text[end - 1].isSpace()) {
      int blank = end - 1;
      while (blank > start && !text[blank].isSpace()) --blank;
      if (text[blank].isSpace()) line.setNumColumns(blank + 1 - start, width);
    }
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  return height;
}

}  // namespace hvx::desk
