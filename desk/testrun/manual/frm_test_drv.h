#pragma once
// The manual drive test window: a sequential or random read-write test with a file size (and
// a number of comparisons), or a seek to a track, on a drive of the user's choice.
#include "desk/testrun/manual/manual_window.h"

class QComboBox;

namespace hvx::desk {

class frmTestDRV : public ManualTestWindow {
  Q_OBJECT
 public:
  explicit frmTestDRV(ManualWindowServices services, QWidget* parent = nullptr);

  void cboTestType_Click();
  void imgTestDRV_Click();
  void imgExit_Click() { close(); }

  QComboBox* cboTestType() const { return cboTestType_; }
  QComboBox* drvDrive() const { return drvDrive_; }
  QLineEdit* txtFileLength() const { return txtFileLength_; }
  QLineEdit* txtNoCompars() const { return txtNoCompars_; }
  QLineEdit* txtTrack() const { return txtTrack_; }

 private:
  QComboBox* cboTestType_ = nullptr;
  QComboBox* drvDrive_ = nullptr;
  QLineEdit* txtFileLength_ = nullptr;
  QLineEdit* txtNoCompars_ = nullptr;
  QLineEdit* txtTrack_ = nullptr;
};

}  // namespace hvx::desk
