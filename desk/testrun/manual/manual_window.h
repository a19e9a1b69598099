#pragma once
// What the three manual test windows have in common: a fixed dialog with its start and close
// pictures, text boxes checked when the focus leaves them (a failed check shows its message,
// selects the box's text and keeps the focus there), and the shared run protocol.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "desk/testrun/leave_field_check.h"
#include "desk/testrun/manual/manual_run.h"

class QGridLayout;
class QLineEdit;
class QToolButton;

namespace hvx::desk {

class ManualTestWindow : public QDialog {
  Q_OBJECT
 public:
  ManualTestWindow(ManualWindowServices services, const QString& caption, QWidget* parent);

  const std::shared_ptr<hvxtest::CTestMain>& mvaroMainTest() const { return run_.mvaroMainTest(); }

 protected:
  // A box checked when the focus leaves it; its failed check shows in the manual message box.
  void watchBox(QLineEdit* box, LeaveFieldCheck::Check check);
  // Checks every watched box in order, the one being edited too; false after the first
  // failure (its message shown, the focus in that box).
  bool checkAllBoxes();
  // A labelled text box in a row of the window's grid, named by its label.
  QLineEdit* addBox(QGridLayout* layout, int row, const char* name, const QString& label, const QString& text);
  // A start or close picture: a Tab stop named by its face, pressed by Space and Return; a click
  // leaves the focus (and the check of the box being edited) where it is.
  QToolButton* pictureButton(const char* name, const QString& face, std::function<void()> click);

  ManualRun run_;

 private:
  std::vector<LeaveFieldCheck*> boxes_;   // owned by their boxes
};

// The message box of the manual windows: OK button, the program's title.
void ShowManualMessage(const std::string& text);

}  // namespace hvx::desk
