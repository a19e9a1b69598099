/*
 * Gives fields accessible names from their captions; labelField also makes the label the field's
 * buddy.
 */
#include "desk/testrun/labelled_field.h"

#include <QLabel>

namespace hvx::desk {

QString captionWords(const QString& caption) {
  QString words;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // Each '&' is dropped and the character after it kept, so "Save && E&xit" gives "Save & Exit";
    // a trailing '&' stays.
    if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
    words += caption[i];
  }
  return words;
}

void labelField(QLabel* label, QWidget* field) {
  label->setBuddy(field);
  nameField(field, label->text());
}

void nameField(QWidget* field, const QString& caption) { field->setAccessibleName(captionWords(caption)); }

}  // namespace hvx::desk
