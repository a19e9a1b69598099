#include "desk/testrun/labelled_field.h"

#include <QLabel>

namespace hvx::desk {
namespace {

// The label's words as read: a single "&" marks the mnemonic, "&&" is an ampersand.
QString withoutMnemonic(const QString& text) {
  QString words;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    words += text[i];
  }
  return words;
}

}  // namespace

void labelField(QLabel* label, QWidget* field) {
  label->setBuddy(field);
  nameField(field, label->text());
}

void nameField(QWidget* field, const QString& caption) { field->setAccessibleName(withoutMnemonic(caption)); }

}  // namespace hvx::desk
