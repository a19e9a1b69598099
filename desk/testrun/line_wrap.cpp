#include "desk/testrun/line_wrap.h"

#include <QGlyphRun>
#include <algorithm>
#include <climits>

namespace hvx::desk {

namespace {

// A blank a row may end after: a space, a tab, a line break. A no-break space is not one: it joins
// the words beside it.
bool isBlank(QChar c) { return c.isSpace() && c.decompositionTag() != QChar::NoBreak; }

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
// at the cost of one lay-out. Where it runs past, the glyphs before `end` are the count (a join is
// one glyph); where it falls short (a tab counts as several), the characters it missed are added.
// Where that misses too (a cluster of several glyphs), the counts between one that ends short and
// one that ends past are halved. Where no count ends at `end`, the row keeps the shortest that ends
// past it, so nothing is lost.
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

// Whether Qt's word wrap keeps the word that starts at `from` whole on a row of its own. The blank
// after it goes along: the word's last letter may reach into it, as it does on a row.
bool fitsAlone(const QTextLayout& layout, int from, qreal width, const QTextOption& words) {
  const QString& text = layout.text();
  int to = from;
  while (to < text.size() && !isBlank(text[to])) ++to;
  QTextLayout alone(text.mid(from, to - from + (to < text.size() ? 1 : 0)), layout.font());
  alone.setTextOption(words);
  alone.beginLayout();
  QTextLine line = alone.createLine();
  line.setLineWidth(width);
  alone.endLayout();
  return line.textLength() >= to - from;
}

}  // namespace

qreal layOutWrapped(QTextLayout& layout, qreal width) {
  const QString& text = layout.text();
  // Each row is laid out first by Qt's word wrap, which measures it as it is drawn: letters the font
  // joins, tabs, a last letter that reaches into the blank after it. Where that row ends after a
  // blank, or with the text, it stays. Where it ends inside a word (Qt breaks after a "/" or a "-"
  // and at a no-break space where the rest does not fit, and anywhere in a word too wide for the
  // row it starts), the row is laid out again:
  //  - where the row holds other words before this one, it is taken back to the blank before the
  //    word, which starts the next row;
  //  - where only blanks that start the row come before the word and the word fits a row of its
  //    own, the blanks take this row and the word starts the next;
  //  - otherwise the word, or what is left of it, is wider than the width: the row is filled to the
  //    width and the word broken where the width ends.
  QTextOption words = layout.textOption();
  words.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QTextOption anywhere = words;
  anywhere.setWrapMode(QTextOption::WrapAnywhere);
  layout.beginLayout();
  qreal height = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    layout.setTextOption(words);
    line.setLineWidth(width);
    const int start = line.textStart();
    const int end = start + line.textLength();
    if (end < text.size() && !isBlank(text[end - 1]) && !isBlank(text[end])) {
      int word = end;
      while (word > start && !isBlank(text[word - 1])) --word;
      int before = word;  // the end of what the row holds before the word and its blanks
      while (before > start && isBlank(text[before - 1])) --before;
      layout.setTextOption(anywhere);
      if (word > start && before > start)
        endLineAt(line, word, width);
      else if (word > start && fitsAlone(layout, word, width, words))
        line.setLineWidth(0);  // Qt ends a row after the blanks that start it only where they do not fit
                               // (where spaces and tabs mix, after the first run of either)
      else
        line.setLineWidth(width);
    }
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  layout.setTextOption(words);
  return height;
}

}  // namespace hvx::desk
