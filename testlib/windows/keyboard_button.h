#pragma once
// A picture or caption button that a keyboard user can reach and press as a mouse user clicks
// it: a Tab stop (a click leaves the focus where it was, so a click still keeps the focus, and
// its mark, on the field the user was in), named for a screen reader by its caption, and
// pressed by Space and by Return or Enter as a dialog's buttons are.
#include <QString>

#include "runtime/export.h"

class QAbstractButton;

namespace hvxtest::windows {

HVX_EXPORT void makeKeyboardButton(QAbstractButton* button, const QString& caption);

}  // namespace hvxtest::windows
