#pragma once
// Showing a test's own window above every other window of the program, the modal test window
// included, for as long as the test runs. Header only: the test library and the media player
// share it without linking each other.
//
// Window managers honour two things here: a window owned by (transient for) the window the
// user is working in is kept above its owner, and a window that asks to stay on top is kept in
// the layer above ordinary windows. A window merely raised and activated under a modal dialog
// is not: the manager may keep focus on the dialog and stack the new window below it.
#include <QApplication>
#include <QWidget>

namespace hvx::platform::qt {

// The window a test window should belong to: the active modal window (the test window), else
// the active window; null when the program shows none.
inline QWidget* onTopOwner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

// The flags of a test's own top-level window: a window of its own, kept on top.
inline Qt::WindowFlags onTopFlags(Qt::WindowFlags extra = {}) {
  return Qt::Window | Qt::WindowStaysOnTopHint | extra;
}

// Maps the window (full screen or as placed), raises it and gives it the focus.
inline void showOnTop(QWidget& window, bool fullScreen) {
  if (fullScreen) {
    window.showFullScreen();
  } else {
    window.show();
  }
  window.raise();
  window.activateWindow();
}

}  // namespace hvx::platform::qt
