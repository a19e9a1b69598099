#pragma once
// The print dialog with the program's own question before a print to a PDF file replaces a file:
// asked through the one message box (platform/ui.h) that opens a removing question on No, like
// every save's. A folder under the name is refused. A No or a refusal keeps the dialog open on
// the same name, for the user to change it or cancel; nothing is written.
#include <QPrintDialog>

class QLineEdit;

namespace hvx::desk {

class PrintDialog : public QPrintDialog {
  Q_OBJECT
 public:
  explicit PrintDialog(QPrinter* printer, QWidget* parent = nullptr);

 private:
  // Print was pressed: the file is judged, then the toolkit's own checks run and accept.
  void confirmFile();
  void toolkitChecks();
  // The file name field, while the output is a file; null while it is a printer.
  QLineEdit* fileField() const;
};

}  // namespace hvx::desk
