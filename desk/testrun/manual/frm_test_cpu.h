#pragma once
// The manual processor test window: one instruction test with a function, registers, an
// operation and values of the user's choosing, checked against the function's limits.
#include "desk/testrun/manual/manual_window.h"

class QComboBox;
class QListWidget;

namespace hvx::desk {

class frmTestCPU : public ManualTestWindow {
  Q_OBJECT
 public:
  explicit frmTestCPU(ManualWindowServices services, QWidget* parent = nullptr);

  void cboFunctions_Click();
  void lstOperations_Click();
  void Image1_Click();
  void imgExit_Click() { close(); }

  QComboBox* cboFunctions() const { return cboFunctions_; }
  QLineEdit* txtValue1() const { return txtValue1_; }
  QLineEdit* txtValue2() const { return txtValue2_; }
  QListWidget* lstRegisters() const { return lstRegisters_; }
  QListWidget* lstOperations() const { return lstOperations_; }

 private:
  QComboBox* cboFunctions_ = nullptr;
  QLineEdit* txtValue1_ = nullptr;
  QLineEdit* txtValue2_ = nullptr;
  QListWidget* lstRegisters_ = nullptr;
  QListWidget* lstOperations_ = nullptr;
};

}  // namespace hvx::desk
