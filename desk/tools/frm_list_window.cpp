/*
 * Builds the two read-only list windows of the Tools menu. ListWindow lays out a caption label, a
 * two-column list filling the window less a 56-pixel strip at the bottom, a sunken line and a
 * Close button that accepts. Subclasses fill the list through addRow in their constructors, and
 * rows() reads it back in display order. frmEnvironmentVars lists the name/value pairs of a given
 * environment block, or of the process's own. frmFileExtensions walks a file type registry by
 * index until the registry reports no more items.
 */
#include "desk/tools/frm_list_window.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <unistd.h>

#include "desk/main/bas_tools_qt.h"
#include "desk/testrun/labelled_field.h"
#include "desk/tools/file_types.h"
#include "desk/tools/product.h"

namespace hvx::desk {

ListWindow::ListWindow(const char* objectName, const char* caption, const char* info, const char* listName,
                       const char* column1, const char* column2, int widthTwips, int heightTwips, QWidget* owner)
    : QDialog(owner) {
  // Every control below is placed from width() and height(), so the fixed size must be set before
  // any of them.
  setUpFixedDialog(this, objectName, QString::fromLatin1(caption), twips(widthTwips), twips(heightTwips));

  auto* label = new QLabel(QString::fromLatin1(info), this);
  label->setObjectName(QStringLiteral("lblInfo"));
  label->setGeometry(8, 6, width() - 16, 18);
  list_ = new QTreeWidget(this);
  list_->setObjectName(QString::fromLatin1(listName));
  list_->setRootIsDecorated(false);
  list_->setColumnCount(2);
  list_->setHeaderLabels({QString::fromLatin1(column1), QString::fromLatin1(column2)});
  list_->setGeometry(8, 26, width() - 16, height() - 26 - 56);
  useFieldColour(list_);
  // The label is tied to the list, so the list is found under the label's text.
  labelField(label, list_);   // a reader names the list by the label above it
  auto* dark = new QFrame(this);
  dark->setFrameShape(QFrame::HLine);
  dark->setFrameShadow(QFrame::Sunken);
  dark->setGeometry(8, height() - 50, width() - 16, 3);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("imgClose"));
  close->setGeometry(width() - 100, height() - 40, 88, 30);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  // The column widths are set after this call, from the list's final width.
  ApplyFormFontAndCaptions(this);
  // The first column a third of the list, the second two thirds less 300 twips.
  list_->setColumnWidth(0, list_->width() / 3);
  // With a list 450 pixels wide, column 0 gets 150 pixels and column 1 gets 300 less twips(300).
  list_->setColumnWidth(1, 2 * list_->width() / 3 - twips(300));
}

void ListWindow::addRow(const std::string& first, const std::string& second) {
  auto* item = new QTreeWidgetItem(list_);
  item->setText(0, QString::fromStdString(first));
  item->setText(1, QString::fromStdString(second));
}

std::vector<std::pair<std::string, std::string>> ListWindow::rows() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    out.emplace_back(list_->topLevelItem(i)->text(0).toStdString(), list_->topLevelItem(i)->text(1).toStdString());
  return out;
}

frmEnvironmentVars::frmEnvironmentVars(QWidget* owner, char** environment)
    : ListWindow("frmEnvironmentVars", "Environment Variables", "List of environment variables", "lvEnvironmentVars",
                 "Name", "Value", 6750, 4515, owner) {
  // A null block falls back to the process's own environ; each entry becomes one row, in the order
  // given.
  for (const auto& [name, value] : environmentEntries(environment != nullptr ? environment : environ)) addRow(name, value);
}

frmFileExtensions::frmFileExtensions(QWidget* owner, const FileTypeRegistry* registry)
    : ListWindow("frmFileExtensions", "File Extensions", "List of file extensions and associatted programs",
                 "lvFileExtensions", "Extension", "Object / Program", 6765, 4470, owner) {
  // With a registry given, `desktop` is only an empty default and is not used; without one, the
  // desktop's types are read here and `types` refers to them.
  const FileTypeRegistry desktop = registry != nullptr ? FileTypeRegistry() : desktopFileTypes();
  const FileTypeRegistry& types = registry != nullptr ? *registry : desktop;
  // Indexes run up from 0 until the registry answers kEnumNoMoreItems; there is no other bound.
  for (int32_t index = 0;; ++index) {
    std::string name, value;
    if (types.EnumFileExtension(index, name, value) == kEnumNoMoreItems) break;
    // Entries with an empty name or value are skipped but still counted. substr(1) drops the
    // name's first character, so a name ".txt" shows as "txt".
    if (!name.empty() && !value.empty()) addRow(name.substr(1), value);
  }
}

}  // namespace hvx::desk
