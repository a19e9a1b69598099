#include "platform/qt/save_file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "platform/ui.h"

namespace hvx::platform::qt {
namespace {

// What a chosen name leads to.
enum class SaveTarget { kTaken, kFolder, kAskFirst };

SaveTarget judge(const QString& path, bool completed, bool confirmOverwrite) {
  const QFileInfo target(path);
  if (target.isDir()) return SaveTarget::kFolder;
  if (target.exists() && (completed || confirmOverwrite)) return SaveTarget::kAskFirst;
  return SaveTarget::kTaken;
}

}  // namespace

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
  // The dialog never asks by itself: it would ask about the name as typed, not the one completed
  // with the extension, and a desktop's own dialog may open its question on Yes. Every question
  // is asked below, through the one message box that opens a removing question on No.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  QStringList filters;
  for (const SaveFileKind& kind : kinds) filters << kind.filter;
  dialog.setNameFilters(filters);
  if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
  auto kindOf = [&](const QString& filter) {
    const qsizetype index = filters.indexOf(filter);
    return index < 0 ? 0 : static_cast<int>(index);
  };
  auto extensionOf = [&](int index) {
    return index < static_cast<int>(kinds.size()) ? kinds[index].extension : QString();
  };
  // A refused name or a No shows the dialog again, on the same name, for the user to change it.
  while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    SaveFileChoice choice;
    choice.kind = kindOf(dialog.selectedNameFilter());
    const QString chosen = dialog.selectedFiles().first();
    choice.path = withExtension(chosen, extensionOf(choice.kind));
    const QString name = QFileInfo(choice.path).fileName();
    switch (judge(choice.path, choice.path != chosen, confirmOverwrite)) {
      case SaveTarget::kTaken: return choice;
      case SaveTarget::kFolder:
        ui().messageBox(caption.toStdString(),
                        QStringLiteral("%1 is a folder.\nPlease choose another name.").arg(name).toStdString(),
                        MessageIcon::kExclamation, MessageButtons::kOk);
        break;
      case SaveTarget::kAskFirst:
        if (ui().messageBox(caption.toStdString(),
                            QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name).toStdString(),
                            MessageIcon::kExclamation, MessageButtons::kYesNo, YesDoes::kRemove) == MessageResult::kYes)
          return choice;
        break;
    }
    dialog.selectFile(QFileInfo(chosen).fileName());
  }
  return {};
}

}  // namespace hvx::platform::qt
