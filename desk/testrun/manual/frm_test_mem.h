#pragma once
// The manual memory test window: how much of the free memory to test, the byte value to test
// with and how many errors to report; the start picture runs one manual memory test.
#include "desk/testrun/manual/manual_window.h"

class QLabel;

namespace hvx::desk {

class frmTestMem : public ManualTestWindow {
  Q_OBJECT
 public:
  explicit frmTestMem(ManualWindowServices services, QWidget* parent = nullptr);

  void imgAlloc_Click();
  void imgCancel_Click() { close(); }

  QLineEdit* txtPercent() const { return txtPercent_; }
  QLineEdit* txtByteTest() const { return txtByteTest_; }
  QLineEdit* txtMaxErrors() const { return txtMaxErrors_; }
  int32_t memoryPercent() const { return percent_; }
  int32_t byteValue() const { return byte_; }
  int32_t maxErrors() const { return maxErrors_; }

 private:
  QLineEdit* txtPercent_ = nullptr;
  QLineEdit* txtByteTest_ = nullptr;
  QLineEdit* txtMaxErrors_ = nullptr;
  int32_t percent_ = 90;
  int32_t byte_ = 0;
  int32_t maxErrors_ = 8;
};

}  // namespace hvx::desk
