#pragma once
// A text box checked when the focus leaves it for another control of its own window: a failed
// check shows its message, selects the box's whole text and puts the focus back. The manual
// test windows and the batch window share it.
//
// Only a move of the focus inside the window counts as leaving the box. The focus also goes
// away when another window takes the activation: the check's own message box, a file dialog
// opened by a picture button (which takes no focus), another program. None of these is a
// leaving, so none runs the check; otherwise one click shows two stacked messages, or a
// message over a dialog the user asked for.
#include <QObject>
#include <functional>
#include <string>

class QLineEdit;

namespace hvx::desk {

class LeaveFieldCheck : public QObject {
  Q_OBJECT
 public:
  // The message of a failed check, "" when the text is taken.
  using Check = std::function<std::string(const std::string& text)>;
  // Shows a failed check's message (a modal message box).
  using Show = std::function<void(const std::string& message)>;

  // Watches box (and lives as long as it).
  LeaveFieldCheck(QLineEdit* box, Check check, Show show);

  // Checks the box now, for a start button: true when the text is taken; otherwise the
  // message is shown, the text selected and the focus put back, and false. A disabled box
  // is not checked.
  bool checkNow();
  // A start button's own rule refused the text: the message as a failed check shows it (text
  // selected, focus back in the box). Returns false.
  bool refuse(const std::string& message);

  QLineEdit* box() const { return box_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* box_;
  Check check_;
  Show show_;
};

}  // namespace hvx::desk
