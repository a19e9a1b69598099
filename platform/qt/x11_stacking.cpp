#include "platform/qt/x11_stacking.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef HVX_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace hvx::platform::qt {

#ifdef HVX_HAVE_XCB
namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> owned(T* reply) {
  return Reply<T>(reply, &std::free);
}

// One connection for the life of the process, made at the first question. The display is the
// one the program was started on.
xcb_connection_t* connection() {
  static xcb_connection_t* const made = [] () -> xcb_connection_t* {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return nullptr;
    xcb_connection_t* c = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(c) != 0) {
      xcb_disconnect(c);
      return nullptr;
    }
    return c;
  }();
  return made;
}

xcb_window_t rootOf(xcb_connection_t* c) {
  const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  return screens.rem > 0 ? screens.data->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  auto reply = owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The window manager's list of client windows, bottom to top; nullopt when no manager keeps one.
std::optional<std::vector<xcb_window_t>> managerStacking(xcb_connection_t* c, xcb_window_t root) {
  const xcb_atom_t list = atom(c, "_NET_CLIENT_LIST_STACKING");
  if (list == XCB_ATOM_NONE) return std::nullopt;
  auto reply = owned(xcb_get_property_reply(c, xcb_get_property(c, 0, root, list, XCB_ATOM_WINDOW, 0, 1 << 16), nullptr));
  if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32) return std::nullopt;
  const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  if (count <= 0) return std::nullopt;
  return std::vector<xcb_window_t>(ids, ids + count);
}

// The child of the root window that holds `window` (itself without a manager, its frame with one).
std::optional<xcb_window_t> topLevelOf(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
  for (int depth = 0; depth < 32; ++depth) {
    auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree) return std::nullopt;
    if (tree->parent == root) return window;
    if (tree->parent == XCB_WINDOW_NONE) return std::nullopt;
    window = tree->parent;
  }
  return std::nullopt;
}

// The topmost viewable child of the root window, from the server's own order.
std::optional<xcb_window_t> topmostViewable(xcb_connection_t* c, xcb_window_t root) {
  auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
  if (!tree) return std::nullopt;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
    auto attributes = owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
    if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) return children[i];
  }
  return std::nullopt;
}

}  // namespace

std::optional<bool> x11WindowOnTop(uint32_t window) {
  xcb_connection_t* c = connection();
  if (c == nullptr || window == XCB_WINDOW_NONE) return std::nullopt;
  const xcb_window_t root = rootOf(c);
  if (root == XCB_WINDOW_NONE) return std::nullopt;
  // Not mapped yet (or no longer), or inside a parent that is not: nothing of it shows.
  auto attributes = owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
  if (!attributes) return std::nullopt;
  if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) return false;
  if (const auto stacking = managerStacking(c, root)) return stacking->back() == window;
  const auto own = topLevelOf(c, root, window);
  const auto top = topmostViewable(c, root);
  if (!own || !top) return std::nullopt;
  return *own == *top;
}

#else

std::optional<bool> x11WindowOnTop(uint32_t) { return std::nullopt; }

#endif

}  // namespace hvx::platform::qt
