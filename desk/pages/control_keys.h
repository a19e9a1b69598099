#pragma once
// The page's own buttons and links answer the keyboard as a browser's do. Every element the
// program acts on when clicked is a Tab stop with the role of a button or a link (the page files
// say so, desk/pages/tools/make_pages.py); Enter or Space on one clicks it, so the program gets
// the same click with the same id as from the mouse. Check boxes, radio buttons and lists keep
// the browser's own keys, and so does a link's Enter.
namespace hvx::desk {

// The page script that handles the keys (run in the page's main world once it is ready).
const char* controlKeysScript();

}  // namespace hvx::desk
