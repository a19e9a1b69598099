// How a line of the test window's list is wrapped to the list's width: rows end after a blank, a
// path that fits stays whole, a word is broken inside only where it alone is wider than the list,
// and a word Qt's own word wrap keeps whole on a row is kept whole here too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "desk/testrun/line_wrap.h"

using namespace hvx::desk;

namespace {

// The lines a text is wrapped into at a width, each without its trailing blank.
std::vector<std::string> wrapped(const QString& text, qreal width) {
  QTextLayout layout(text, QApplication::font());
  layOutWrapped(layout, width);
  std::vector<std::string> lines;
  for (int k = 0; k < layout.lineCount(); ++k) {
    const QTextLine line = layout.lineAt(k);
    lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed().toStdString());
  }
  return lines;
}

// A line is broken between words; a path that fits the width stays whole; a word is broken inside
// only where it alone is wider than the width.
TEST(LogLineWrap, APathIsBrokenOnlyWhereItAloneIsWiderThanTheList) {
  const QString device = QStringLiteral("the device /dev/vda of drive C:");
  const QFontMetricsF metrics(QApplication::font());
  const auto widthOf = [&](const char* text) { return metrics.horizontalAdvance(QString::fromUtf8(text)) + 1; };
  struct Case {
    const char* fits;   // the width is this text's
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"the device /dev/vda of drive C:", {"the device /dev/vda of drive C:"}},
      {"the device /dev/vda o", {"the device /dev/vda", "of drive C:"}},
      {"the device /de", {"the device", "/dev/vda of", "drive C:"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapped(device, widthOf(c.fits)), c.lines) << "at the width of \"" << c.fits << "\"";

  // A path wider than the width alone is broken inside, each piece as wide as fits.
  const QString path = QStringLiteral("cannot note /home/ana/diagnostics_workbench_2024_spring/RemoteLogs/log.txt now");
  const qreal width = widthOf("cannot note /home/ana/");
  const std::vector<std::string> lines = wrapped(path, width);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "cannot note");
  EXPECT_EQ(lines.back(), "now");
  std::string joined;
  for (size_t k = 1; k + 1 < lines.size(); ++k) {
    const QString piece = QString::fromStdString(lines[k]);
    EXPECT_LE(metrics.horizontalAdvance(piece), width) << lines[k];
    joined += lines[k];
    if (k + 2 < lines.size()) {   // a piece but the path's last is as long as the width allows
      const QChar next = path.at(static_cast<int>(QStringLiteral("cannot note ").size() + joined.size()));
      EXPECT_GT(metrics.horizontalAdvance(piece + next), width) << "\"" << lines[k] << "\" could take one more letter";
    }
  }
  EXPECT_EQ(joined, "/home/ana/diagnostics_workbench_2024_spring/RemoteLogs/log.txt");
}

// A text laid out by layOutWrapped, or by Qt's own word wrap or its wrap anywhere: each row's
// start and end, and the width its ink takes.
struct WrappedRows {
  struct Row {
    int start;
    int end;
    qreal ink;
  };
  enum By { Ours, QtsWordWrap, QtsWrapAnywhere };
  WrappedRows(const QString& text, const QFont& font, qreal width, By by = Ours) : layout(text, font) {
    if (by == Ours) {
      layOutWrapped(layout, width);
    } else {
      QTextOption option;
      option.setWrapMode(by == QtsWordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WrapAnywhere);
      layout.setTextOption(option);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(width);
      layout.endLayout();
    }
    for (int k = 0; k < layout.lineCount(); ++k) {
      const QTextLine line = layout.lineAt(k);
      rows.push_back({line.textStart(), line.textStart() + line.textLength(), line.naturalTextWidth()});
    }
  }
  QTextLayout layout;
  std::vector<Row> rows;
};

// The glyphs the font draws a text with.
int glyphsOf(const QString& text, const QFont& font) {
  WrappedRows laidOut(text, font, 1e6);
  int glyphs = 0;
  for (const QGlyphRun& run : laidOut.layout.glyphRuns()) glyphs += static_cast<int>(run.glyphIndexes().size());
  return glyphs;
}

// The font draws fi, ff and fl as one glyph each (and here ffi, ffl and e with its accent too,
// while q with an accent takes two glyphs); a row that holds such letters, or tabs, still ends
// right after its last blank, at every width from a narrow one to the whole text: a word is broken
// inside only where it alone is wider than the width, every row fits the width, and the rows give
// back the text.
TEST(LogLineWrap, LettersTheFontJoinsDoNotBreakAWordThatFits) {
  const QFont font = QApplication::font();
  // Only a font that joins them can show the fault; another machine's default may join none.
  for (const char* joined : {"fi", "ff", "fl"}) {
    if (glyphsOf(QString::fromUtf8(joined), font) != 1)
      GTEST_SKIP() << QFontInfo(font).family().toStdString() << ", this machine's default font, draws \"" << joined << "\" unjoined";
  }
  const QFontMetricsF metrics(font);
  const std::vector<QString> texts = {
      QStringLiteral("The office staff flagged the configuration for the destination file"),
      QStringLiteral("Select the first path for destination file"),
      QStringLiteral("an official baffled the staff: /srv/offline/fifo_buffer.conf is too long to fit"),
      QStringLiteral("the cafe\u0301 re\u0301sume\u0301 of fi\u0301ve offices in one file"),
      QStringLiteral("the q\u0301uery of x\u0301 and fi\u0301le of the office staff q\u0301 q\u0301 reports"),
      QStringLiteral("sector\t0x1f\tfile\toffice\tstaff\tflagged\tdestination"),
  };
  // A word's width as the layout measures it, alone on a row.
  const auto inkOf = [&](const QString& word) { return WrappedRows(word, font, 1e6).rows.at(0).ink; };
  for (const QString& text : texts) {
    const qreal whole = metrics.horizontalAdvance(text);
    for (int width = int(metrics.horizontalAdvance(QStringLiteral("staff"))) + 1; width <= whole + 3; width += 3) {
      const WrappedRows laidOut(text, font, width);
      const std::string where = "\"" + text.toStdString() + "\" at width " + std::to_string(width);
      QString rejoined;
      for (const WrappedRows::Row& row : laidOut.rows) {
        const QString shown = text.mid(row.start, row.end - row.start);
        rejoined += shown;
        EXPECT_LE(row.ink, width) << where << ": \"" << shown.toStdString() << "\" is wider";
        if (row.end == text.size() || text[row.end - 1].isSpace()) continue;
        // The row ends inside a word: that word alone must be wider than the width.
        int from = row.end;
        while (from > 0 && !text[from - 1].isSpace()) --from;
        int to = row.end;
        while (to < text.size() && !text[to].isSpace()) ++to;
        const QString word = text.mid(from, to - from);
        EXPECT_GT(inkOf(word), width) << where << ": \"" << word.toStdString() << "\" fits but is broken after \""
                                      << shown.toStdString() << "\"";
      }
      EXPECT_EQ(rejoined.toStdString(), text.toStdString()) << where;
    }
  }
}

// Where a row may end in these texts: after a space or a tab. A no-break space is part of a word.
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// A text as it reads in a message: tabs as \t, no-break spaces as \u00A0.
std::string readable(const QString& text) {
  return QString(text).replace(u'\t', QStringLiteral("\\t")).replace(QChar(0xA0), QStringLiteral("\\u00A0")).toStdString();
}

// Rows as they read in a message, each in brackets.
std::string shownRows(const QString& text, const WrappedRows& laidOut) {
  std::string rows;
  for (const WrappedRows::Row& row : laidOut.rows) rows += "[" + readable(text.mid(row.start, row.end - row.start)) + "]";
  return rows;
}

// The first way our rows for `text` at `width` part from Qt's own word wrap, or "" where none does.
// The rows give back the text; where Qt breaks no word, they are Qt's rows; and a word ours breaks
// inside is one Qt does not keep whole either, wider alone (with the blank after it) than the
// width, and broken where the width ends, as Qt's wrap anywhere breaks it.
std::string faultIn(const QString& text, const QFont& font, qreal width) {
  const WrappedRows ours(text, font, width);
  const WrappedRows qts(text, font, width, WrappedRows::QtsWordWrap);
  const auto endsInsideAWord = [&](const WrappedRows::Row& row) {
    return row.end < text.size() && !isBlank(text[row.end - 1]) && !isBlank(text[row.end]);
  };
  int at = 0;
  for (const WrappedRows::Row& row : ours.rows) {
    if (row.start != at) return "the rows " + shownRows(text, ours) + " do not give back the text";
    at = row.end;
  }
  if (at != text.size()) return "the rows " + shownRows(text, ours) + " do not give back the text";
  const auto startAndEnd = [](const WrappedRows& laidOut) {
    std::vector<std::pair<int, int>> spans;
    for (const WrappedRows::Row& row : laidOut.rows) spans.emplace_back(row.start, row.end);
    return spans;
  };
  if (std::none_of(qts.rows.begin(), qts.rows.end(), endsInsideAWord) && startAndEnd(ours) != startAndEnd(qts))
    return "the rows are " + shownRows(text, ours) + " where Qt's word wrap, breaking no word, gives " + shownRows(text, qts);
  for (const WrappedRows::Row& row : ours.rows) {
    if (!endsInsideAWord(row)) continue;
    int from = row.end;
    while (from > 0 && !isBlank(text[from - 1])) --from;
    int to = row.end;
    while (to < text.size() && !isBlank(text[to])) ++to;
    const std::string word = "\"" + readable(text.mid(from, to - from)) + "\"";
    for (const WrappedRows::Row& qtRow : qts.rows) {
      if (qtRow.start <= from && to <= qtRow.end)
        return word + " is broken in " + shownRows(text, ours) + " where Qt's word wrap keeps it whole: " + shownRows(text, qts);
    }
    const qreal alone = WrappedRows(text.mid(from, to - from + (to < text.size() ? 1 : 0)), font, 1e6).rows.at(0).ink;
    if (alone <= width) return word + " fits alone (" + std::to_string(alone) + " px) but is broken in " + shownRows(text, ours);
    const int edge = row.start + WrappedRows(text.mid(row.start), font, width, WrappedRows::QtsWrapAnywhere).rows.at(0).end;
    if (edge != row.end)
      return word + " is broken in " + shownRows(text, ours) + ", not where the width ends, after \"" +
             readable(text.mid(row.start, edge - row.start)) + "\"";
  }
  return "";
}

// A word that fits is kept whole after a tab that starts the line and after two tabs in a row,
// across a no-break space (which joins the words beside it), where it fits only because its last
// letter reaches into the blank after it, after blanks that start the line (where Qt's own word
// wrap breaks it), and beside paths and hyphens, where Qt breaks after "/" or "-" and ours only
// where the word alone is too wide. Each text is laid out in DejaVu Sans at 8, 9, 10 and 12 points and in the list's font, at
// every width from 20 pixels to the text's own (up to 700), and compared with Qt's word wrap at
// the same width.
TEST(LogLineWrap, AWordThatFitsIsKeptWholeWhereverQtsOwnWordWrapKeepsIt) {
  const QFont dejaVu(QStringLiteral("DejaVu Sans"));
  if (QFontInfo(dejaVu).family() != QStringLiteral("DejaVu Sans"))
    GTEST_FAIL() << "DejaVu Sans is missing: ./test.sh's set-up installs it with the package fonts-dejavu-core "
                    "(scripts/packages.txt); these texts show their faults in its letters";
  std::vector<QFont> fonts = {QApplication::font()};
  for (int points : {8, 9, 10, 12}) {
    QFont font = dejaVu;
    font.setPointSize(points);
    fonts.push_back(font);
  }
  const std::vector<QString> texts = {
      QStringLiteral("\tofficeflagstaff of the office staff"),
      QStringLiteral("disk 12\t\tconfiguration\t\tnoted"),
      QStringLiteral("free 100\u00A0MB of 2\u00A0048\u00A0MB on the office drive"),
      QStringLiteral("staff off the staff\tstuff of staff"),
      QStringLiteral("    officeflagstaff of the staff"),
      QStringLiteral("the device /dev/vda of drive C: is half-full\tstaff"),
  };
  for (const QString& text : texts) {
    for (const QFont& font : fonts) {
      // Past the width the whole text takes, both keep it on one row.
      const int whole = int(WrappedRows(text, font, 1e6).rows.at(0).ink) + 2;
      for (int width = 20; width <= std::min(whole, 700); ++width) {
        const std::string fault = faultIn(text, font, width);
        if (fault.empty()) continue;
        ADD_FAILURE() << QFontInfo(font).family().toStdString() << " " << font.pointSizeF() << " pt at " << width << " px: " << fault;
        break;  // the first width is enough to show it
      }
    }
  }
}

}  // namespace
