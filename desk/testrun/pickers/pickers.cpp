/*
 * Builds the drive and network-card pickers on one shared layout helper. In each dialog, OK stores
 * the chosen entry in its public out field and accepts. Cancel, Escape and the frame's close all
 * go through reject, which sets that field to -1. The drive picker fills its list from the
 * hardware facade's drive mask the first time it is shown; the netcard picker fills no list
 * itself.
 */
#include "desk/testrun/pickers/pickers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "desk/testrun/labelled_field.h"
#include "desk/testrun/pickers/picker_style.h"
#include "testlib/windows/keyboard_button.h"

namespace hvx::desk {
namespace {

// Label, list, and the OK and Cancel buttons of a picker. OK is the default button, so Return
// in the list chooses; Escape cancels as Cancel does (the dialog's reject).
QComboBox* buildPicker(QDialog* dialog, const QString& label, const char* listName, const std::function<void()>& ok,
                       const std::function<void()>& cancel) {
  // Dropping the context-help hint leaves the close button as the title bar's only button.
  dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QVBoxLayout(dialog);
  auto* caption = new QLabel(label, dialog);
  layout->addWidget(caption);
  auto* list = new QComboBox(dialog);
  labelField(caption, list);
  list->setObjectName(QString::fromUtf8(listName));
  list->setStyleSheet(QStringLiteral("QComboBox { background: %1; }").arg(kPickerBoxColour));
  layout->addWidget(list);
  auto* row = new QHBoxLayout;
  row->addStretch();
  // Each tuple gives a button's object name, caption, slot and default flag; only OK is the
  // default.
  for (auto [name, text, action, isDefault] :
       {std::tuple{"imgOK", "OK", ok, true}, std::tuple{"imgCancel", "Cancel", cancel, false}}) {
    auto* button = new QPushButton(QString::fromUtf8(text), dialog);
    button->setObjectName(QString::fromUtf8(name));
    hvxtest::windows::makeKeyboardButton(button, button->text());
    button->setDefault(isDefault);
    QObject::connect(button, &QPushButton::clicked, dialog, action);
    row->addWidget(button);
  }
  layout->addLayout(row);
  return list;
}

}  // namespace

frmSelectDrive::frmSelectDrive(IHardwareFacade* hardware, QWidget* parent) : QDialog(parent), hardware_(hardware) {
  setObjectName(QStringLiteral("frmSelectDrive"));
  setWindowTitle(QStringLiteral("Drive Selection"));
  cmbDrives_ = buildPicker(this, QStringLiteral("Please select a drive from the list:"), "cmbDrives",
                           [this] { imgOK_Click(); }, [this] { imgCancel_Click(); });
  setFixedSize(twipsToPixels(5025), twipsToPixels(1440) + 30);
}

void frmSelectDrive::Form_Load() {
  loaded_ = true;
  cmbDrives_->clear();
  // A null hardware facade gives a zero mask, so the list stays empty. Bit n stands for the letter
  // 'A'+n: a mask of 0b1100 lists "C:\" and "D:\".
  const int32_t mask = hardware_ ? hardware_->GetDrives(DriveType) : 0;
  for (int bit = 0; bit < 26; ++bit)
    if (mask & (1 << bit)) cmbDrives_->addItem(QString(QChar('A' + bit)) + QStringLiteral(":\\"));
  // With no drives the index is -1, which imgOK_Click turns into DriveNo -1.
  cmbDrives_->setCurrentIndex(cmbDrives_->count() > 0 ? 0 : -1);
}

void frmSelectDrive::showEvent(QShowEvent* event) {
  if (!loaded_) Form_Load();
  QDialog::showEvent(event);
}

void frmSelectDrive::imgOK_Click() {
  const QString text = cmbDrives_->currentIndex() < 0 ? QString() : cmbDrives_->currentText();
  // The letter's offset from 'A', so "D:\" gives 3.
  DriveNo = text.isEmpty() ? -1 : text.at(0).unicode() - 'A';
  done(QDialog::Accepted);
}

void frmSelectDrive::imgCancel_Click() { reject(); }

void frmSelectDrive::reject() {
  // Set before the base reject, so every way out other than OK leaves -1, even after an earlier OK
  // on a reused dialog.
  DriveNo = -1;
  QDialog::reject();
}

frmSelectNetcard::frmSelectNetcard(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSelectNetcard"));
  setWindowTitle(QStringLiteral("Net Card Selection"));
  cmbNetcard_ = buildPicker(this, QStringLiteral("Please select a net card from the list :"), "cmbNetcard",
                            [this] { imgOK_Click(); }, [this] { imgCancel_Click(); });
  setFixedSize(twipsToPixels(5025), twipsToPixels(1590) + 30);
}

void frmSelectNetcard::imgOK_Click() {
  // currentIndex is -1 on an empty list, so OK then reports that nothing was chosen.
  NetCardID = cmbNetcard_->currentIndex();
  done(QDialog::Accepted);
}

void frmSelectNetcard::imgCancel_Click() { reject(); }

void frmSelectNetcard::reject() {
  NetCardID = -1;
  QDialog::reject();
}

}  // namespace hvx::desk
