#include "platform/qt/save_file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace hvx::platform::qt {

QString withExtension(const QString& path, const QString& extension) {
  if (path.isEmpty() || extension.isEmpty() || path.endsWith(QLatin1Char('/'))) return path;
  const QString name = QFileInfo(path).fileName();
  if (name.contains(QLatin1Char('.'))) return path;
  return path + QLatin1Char('.') + extension;
}

SaveFileChoice chooseSaveFile(QWidget* owner, const QString& caption, const QString& start,
                              const std::vector<SaveFileKind>& kinds, bool confirmOverwrite) {
  QFileDialog dialog(owner, caption, start);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
  QStringList filters;
  for (const SaveFileKind& kind : kinds) filters << kind.filter;
  dialog.setNameFilters(filters);
  auto kindOf = [&](const QString& filter) {
    const qsizetype index = filters.indexOf(filter);
    return index < 0 ? 0 : static_cast<int>(index);
  };
  auto extensionOf = [&](int index) {
    return index < static_cast<int>(kinds.size()) ? kinds[index].extension : QString();
  };
  if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
  // Where the dialog asks about replacing a file, it adds the suffix to a bare name first, so it
  // asks about the name really written. Where it asks nothing (the user's exact name is taken
  // as it is), the suffix is added below, where a file under the completed name, which the
  // user never typed, is asked about.
  if (confirmOverwrite) {
    dialog.setDefaultSuffix(extensionOf(0));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString& filter) { dialog.setDefaultSuffix(extensionOf(kindOf(filter))); });
  }
  SaveFileChoice choice;
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return choice;
  choice.kind = kindOf(dialog.selectedNameFilter());
  const QString chosen = dialog.selectedFiles().first();
  choice.path = withExtension(chosen, extensionOf(choice.kind));
  // A name completed here was never asked about (a desktop's own dialog may leave the suffix
  // out, and a dialog that asks nothing was given none), so the one really written is.
  if (choice.path != chosen && QFileInfo::exists(choice.path)) {
    const auto answer = QMessageBox::warning(
        owner, caption,
        QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(choice.path).fileName()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) choice.path.clear();
  }
  return choice;
}

}  // namespace hvx::platform::qt
