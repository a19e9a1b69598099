#pragma once
// What the three manual test windows have in common: a fixed dialog with its start and close
// pictures, text boxes checked when the focus leaves them (a failed check shows its message,
// selects the box's text and keeps the focus there), and the shared run protocol.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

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
  // A box's check: the message of a failed check, "" when the text is taken.
  using BoxCheck = std::function<std::string(const std::string& text)>;
  void watchBox(QLineEdit* box, BoxCheck check);
  // Checks every watched box in order, the one being edited too; false after the first
  // failure (its message shown, the focus in that box).
  bool checkAllBoxes();
  // A labelled text box in a row of the window's grid.
  QLineEdit* addBox(QGridLayout* layout, int row, const char* name, const QString& label, const QString& text);
  // A start or close picture: takes no focus.
  QToolButton* pictureButton(const char* name, const QString& face, std::function<void()> click);
  bool eventFilter(QObject* watched, QEvent* event) override;

  ManualRun run_;

 private:
  bool failBox(QLineEdit* box, const std::string& message);

  struct Watched {
    QLineEdit* box;
    BoxCheck check;
  };
  std::vector<Watched> boxes_;
  bool checking_ = false;
};

// The message box of the manual windows: OK button, the program's title.
void ShowManualMessage(const std::string& text);

}  // namespace hvx::desk
