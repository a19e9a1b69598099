#pragma once
// A field, list or choice named by the label beside it: the label's mnemonic (if any) reaches it,
// the label is the one it is labelled by, and its accessible name is the label's words. A list
// takes no name from its label by itself, so the name is set outright. (A choice list keeps its
// current entry as its name on this desktop; a reader says the label it is labelled by.)
#include <QString>

class QLabel;
class QWidget;

namespace hvx::desk {

void labelField(QLabel* label, QWidget* field);

// A field or list whose caption is no label of its own (the title of the frame around it, the
// tab it lies on): its accessible name is the caption's words.
void nameField(QWidget* field, const QString& caption);

// A caption's words as a reader hears them: a single "&" marks the mnemonic, "&&" is an ampersand.
QString captionWords(const QString& caption);

}  // namespace hvx::desk
