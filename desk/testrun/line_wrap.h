#pragma once
// How a line of the test window's list is wrapped to the list's width.
#include <QTextLayout>

namespace hvx::desk {

// Lays the layout's text out in rows `width` wide and returns the height they take. A row ends only
// after a space or a tab (or at a line break in the text), so a word or a path stays whole where it
// fits; a no-break space joins the words beside it. A word is broken inside only where it alone is
// wider than `width`, and then where the width ends. Wherever Qt's own word wrap
// (QTextOption::WrapAtWordBoundaryOrAnywhere) breaks no word, the rows are the ones it makes, so
// whatever it keeps whole on a row stays whole here: letters the font joins, a word after tabs, a
// word whose last letter reaches into the blank after it. Where blanks that start a row leave
// too little room for a word that fits a row of its own, they take a row of their own. The layout
// is left with the caller's text option, its wrap mode set to Qt's word wrap.
qreal layOutWrapped(QTextLayout& layout, qreal width);

}  // namespace hvx::desk
