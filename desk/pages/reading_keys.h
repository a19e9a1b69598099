#pragma once
// A screen reader's keys for moving through a page, kept by the page itself: Qt 6.4's bridge
// gives a reader no browse mode of its own in the page view (Orca handles the whole program as a
// Qt program, where H and Down are not its keys), so the page moves its keyboard focus and the
// reader speaks each element the focus comes to. H goes to the next heading (Shift+H the one
// before), Down and Up to the next and the previous line: a heading, a table's row or caption, a
// paragraph, a list item. The keys act only while the page's root element carries
// kReadingKeysOn; without it (no reader) every key does what the browser does with it.
namespace hvx::desk {

inline constexpr const char* kReadingKeysOn = "data-hvx-reading";

// The page script that handles the keys (run in the page's main world once it is ready).
const char* readingKeysScript();

}  // namespace hvx::desk
