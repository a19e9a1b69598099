#include "desk/testrun/line_wrap.h"

#include <QGlyphRun>
#include <algorithm>
#include <climits>

namespace hvx::desk {

namespace {

// The glyphs `line`, as laid out now, draws for its characters before `end`.
int glyphsBefore(const QTextLine& line, int end) {
  int glyphs = 0;
  for (const QGlyphRun& run : line.glyphRuns(line.textStart(), end - line.textStart()))
    glyphs += static_cast<int>(run.glyphIndexes().size());
  return glyphs;
}

// Lays `line` out again to end at `end`, right after a blank. QTextLine::setNumColumns counts the
// font's clusters, not characters: letters the font joins (fi, ff, fl) are one cluster, and so is a
// letter with its marks, so a count of characters lets the row run on into the next word.
// The count of characters is tried first: where the font joins nothing before `end` it ends there,
// at the cost of one lay-out as before. Where it runs past, the glyphs before `end` are the count
// (a join is one glyph); where it falls short (a tab counts as several), the characters it missed
// are added. Where that misses too (a cluster of several glyphs), the counts between one that ends
// short and one that ends past are halved. Where no count ends at `end`, the row keeps the
// shortest that ends past it, so nothing is lost.
void endLineAt(QTextLine& line, int end, qreal width) {
  int endsShort = 0;       // the first cluster is always taken, and it lies before `end`
  int endsPast = INT_MAX;  // the row as filled to the width
  int reached = 0;
  const auto endsAt = [&](int clusters) {
    line.setNumColumns(clusters, width);
    reached = line.textStart() + line.textLength();
    (reached < end ? endsShort : endsPast) = clusters;
    return reached == end;
  };
  const int characters = end - line.textStart();
  if (endsAt(characters)) return;
  const int guess = reached > end ? glyphsBefore(line, end) : characters + (end - reached);
  if (guess > endsShort && guess < endsPast && endsAt(guess)) return;
  while (endsPast - endsShort > 1) {
    const int halfway = endsShort + (endsPast - endsShort) / 2;
    const qint64 doubled = 2 * qint64(endsShort) + 1;  // while no count has ended past
    if (endsAt(endsPast == INT_MAX ? int(std::min<qint64>(halfway, doubled)) : halfway)) return;
  }
  line.setNumColumns(endsPast, width);
}

}  // namespace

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
      int wordEnd = blank;  // a row that is only blanks before the word cannot end after them
      while (wordEnd > start && text[wordEnd - 1].isSpace()) --wordEnd;
      if (text[blank].isSpace() && wordEnd > start) endLineAt(line, blank + 1, width);
    }
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  return height;
}

}  // namespace hvx::desk
