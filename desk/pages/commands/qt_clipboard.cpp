/*
 * Puts plain text on the system clipboard through Qt; when there is no application clipboard, each
 * call does nothing.
 */
#include "desk/pages/commands/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace hvx::desk {

void QtClipboard::clear() {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
}

void QtClipboard::setText(const std::string& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
}

}  // namespace hvx::desk
