#include "desk/pages/print_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>

#include "platform/ui.h"

namespace hvx::desk {

PrintDialog::PrintDialog(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent) {
  // The toolkit's dialog checks its fields when Print is pressed, before it accepts, and asks of
  // an existing file in a box and words of its own. Print is taken over here and the toolkit's
  // checks run after the program's question. Where that cannot be done the toolkit's own check
  // stands; it opens on No as well.
  auto* buttons = findChild<QDialogButtonBox*>();
  if (buttons != nullptr && disconnect(buttons, SIGNAL(accepted()), this, SLOT(_q_checkFields())))
    connect(buttons, &QDialogButtonBox::accepted, this, &PrintDialog::confirmFile);
}

QLineEdit* PrintDialog::fileField() const {
  // The toolkit's dialog names its output file field "filename"; it is enabled while the output
  // is a file.
  auto* field = findChild<QLineEdit*>(QStringLiteral("filename"));
  return field != nullptr && field->isEnabled() ? field : nullptr;
}

void PrintDialog::toolkitChecks() { QMetaObject::invokeMethod(this, "_q_checkFields", Qt::DirectConnection); }

void PrintDialog::confirmFile() {
  QLineEdit* field = fileField();
  const QString typed = field != nullptr ? field->text() : QString();
  const QFileInfo target(typed);
  if (typed.isEmpty() || !target.exists()) {
    toolkitChecks();
    return;
  }
  const std::string title = windowTitle().toStdString();
  if (target.isDir()) {
    platform::ui().messageBox(title, QStringLiteral("%1 is a folder.\nPlease choose another name.").arg(typed).toStdString(),
                              platform::MessageIcon::kExclamation, platform::MessageButtons::kOk);
    return;
  }
  if (platform::ui().messageBox(title,
                                QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(typed).toStdString(),
                                platform::MessageIcon::kExclamation, platform::MessageButtons::kYesNo,
                                platform::YesDoes::kRemove) != platform::MessageResult::kYes)
    return;
  // The toolkit would ask again of the existing name. Its checks are shown a free name in a
  // private folder instead (it opens and removes a file there to try it), and the printer gets
  // the user's name back once the dialog has set it up.
  QTemporaryDir stand;
  if (!stand.isValid()) {
    toolkitChecks();
    return;
  }
  field->setText(QDir(stand.path()).filePath(QStringLiteral("print.pdf")));
  toolkitChecks();
  field->setText(typed);
  if (result() == QDialog::Accepted) printer()->setOutputFileName(typed);
}

}  // namespace hvx::desk
