#pragma once
// How a line of the test window's list is wrapped to the list's width.
#include <QTextLayout>

namespace hvx::desk {

// Lays the layout's text out in lines no wider than `width` and returns the height they take.
// A line is broken only at a blank (or at a line break in the text), so a path or a word stays
// whole where it fits; a word is broken inside only where it alone is wider than `width`, and
// then where the width ends.
qreal layOutWrapped(QTextLayout& layout, qreal width);

}  // namespace hvx::desk
