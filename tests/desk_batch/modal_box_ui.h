#pragma once
// A recording user interface whose message boxes are real modal windows: each box is recorded,
// then a dialog takes the activation from the window under test, as a message box does, and is
// closed by "the user" a moment later. Tests of checks run on leaving a field use it: the
// activation leaving the window is what must not count as leaving the field.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "platform/fakes/recording_ui.h"

namespace hvx::desk::testing {

class ModalBoxUi : public platform::fakes::RecordingUi {
 public:
  platform::MessageResult messageBox(const std::string& title, const std::string& text, platform::MessageIcon icon,
                                     platform::MessageButtons buttons) override {
    const platform::MessageResult answer = RecordingUi::messageBox(title, text, icon, buttons);
    ShowModalWindowBriefly();
    return answer;
  }

  // A modal window over the active one, open for a short while (long enough to be activated);
  // once it has closed, its owner is active again, as a window manager makes it.
  static void ShowModalWindowBriefly() {
    QPointer<QWidget> owner = QApplication::activeWindow();
    {
      QDialog box(owner);
      box.setWindowTitle(QStringLiteral("modal"));
      QTimer::singleShot(60, &box, &QDialog::accept);
      box.exec();
    }
    if (owner) {
      owner->activateWindow();
      QTest::qWaitForWindowActive(owner, 1000);
    }
  }
};

}  // namespace hvx::desk::testing
