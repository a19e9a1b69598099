#pragma once
// A screen reader's keys for moving through a page, kept by the page itself: Qt 6.4's bridge
// gives a reader no browse mode of its own in the page view (Orca handles the whole program as a
// Qt program, where H and Down are not its keys), so the page moves its keyboard focus and the
// reader speaks each element the focus comes to. H goes to the next heading (Shift+H the one
// before), Down and Up to the next and the previous line: a heading, a table's row or caption, a
// paragraph, a list item. The keys act only while the page's root element carries
// kReadingKeysOn; without it (no reader) every key does what the browser does with it.
#include <QString>

namespace hvx::desk {

inline constexpr const char* kReadingKeysOn = "data-hvx-reading";

// The page script that handles the keys (run once the page is ready, in any world: it needs only
// the document).
const char* readingKeysScript();

// `text` as a string literal of a page script.
QString scriptString(const QString& text);

// The script that turns the keys of the shown document on or off.
QString readingKeysSwitch(bool on);

// The script that puts the page's keyboard focus on the element the script expression `element`
// gives (nothing when it gives none), made focusable by the script alone, never a Tab stop: a
// reader speaks it, and the reading keys and Tab go on from there.
QString readingFocusScript(const QString& element);

}  // namespace hvx::desk
