#pragma once
// The two pickers of the Tests menu: a drive of one Windows drive type, and a network adapter
// of the test page's list. Each is shown modally for one question and read afterwards.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "desk/pages/main_window_services.h"

class QComboBox;

namespace hvx::desk {

class frmSelectDrive : public QDialog {
  Q_OBJECT
 public:
  // hardware answers GetDrives (the tested computer's while the remote link is connected).
  explicit frmSelectDrive(IHardwareFacade* hardware, QWidget* parent = nullptr);

  int32_t DriveType = 0;   // in: 2 removable, 3 fixed, 5 CD
  int32_t DriveNo = -1;    // out: A: = 0; -1 when nothing was chosen

  // Lists the drives of DriveType as "X:\" and selects the first (done when shown).
  void Form_Load();
  void imgOK_Click();
  void imgCancel_Click();
  QComboBox* cmbDrives() const { return cmbDrives_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;   // the frame's close and Escape

 private:
  IHardwareFacade* hardware_;
  QComboBox* cmbDrives_ = nullptr;
  bool loaded_ = false;
};

class frmSelectNetcard : public QDialog {
  Q_OBJECT
 public:
  explicit frmSelectNetcard(QWidget* parent = nullptr);

  int32_t NetCardID = -1;   // out: index of the chosen entry; -1 when nothing was chosen

  void imgOK_Click();
  void imgCancel_Click();
  QComboBox* cmbNetcard() const { return cmbNetcard_; }

 protected:
  void reject() override;

 private:
  QComboBox* cmbNetcard_ = nullptr;
};

}  // namespace hvx::desk
