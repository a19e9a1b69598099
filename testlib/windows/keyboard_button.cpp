#include "testlib/windows/keyboard_button.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace hvxtest::windows {
namespace {

// Return and Enter press a focused button. A tool button takes only Space by itself, and a push
// button takes Return only inside a dialog; this makes every such button answer both alike.
class ReturnPresses : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    auto* button = static_cast<QAbstractButton*>(watched);
    if (button->isEnabled()) button->animateClick();
    return true;
  }
};

}  // namespace

void makeKeyboardButton(QAbstractButton* button, const QString& caption) {
  button->setFocusPolicy(Qt::TabFocus);
  button->setAccessibleName(caption);
  if (!button->findChild<ReturnPresses*>(QString(), Qt::FindDirectChildrenOnly))
    button->installEventFilter(new ReturnPresses(button));
}

}  // namespace hvxtest::windows
