#pragma once
// A recording user interface whose message boxes are real modal windows: each box is recorded,
// then a dialog takes the activation from the window under test, as a message box does, and is
// closed by "the user" once it has it. Tests of checks run on leaving a field use it: the
// activation leaving the window is what must not count as leaving the field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "platform/fakes/recording_ui.h"

namespace hvx::desk::testing {

// What one modal window saw: the window that was active when it opened, whether the modal window
// took the activation from it, and whether that window had the activation back once it closed.
struct ModalVisit {
  QPointer<QWidget> owner;
  bool tookActivation = false;
  bool ownerActiveAgain = false;
};

class ModalBoxUi : public platform::fakes::RecordingUi {
 public:
  // How long a window may take to show and be activated on a loaded machine.
  static constexpr int kActivationMs = 30000;

  platform::MessageResult showMessageBox(const platform::MessageBoxRequest& box) override {
    const platform::MessageResult answer = RecordingUi::showMessageBox(box);
    ShowModalWindowBriefly();
    return answer;
  }

  // A modal window over the active one, closed as soon as it has taken the activation; then its
  // owner is activated again, as a window manager does. Both moves are waited for and checked:
  // a window closed before it was ever active would leave the test with nothing to test.
  static ModalVisit ShowModalWindowBriefly() {
    ModalVisit visit;
    visit.owner = QApplication::activeWindow();
    {
      QDialog box(visit.owner);
      box.setWindowTitle(QStringLiteral("modal"));
      QElapsedTimer open;
      QTimer watch;
      QObject::connect(&watch, &QTimer::timeout, &box, [&] {
        visit.tookActivation = visit.tookActivation ||
                               (box.isVisible() && QApplication::activeWindow() == &box &&
                                (visit.owner == nullptr || !visit.owner->isActiveWindow()));
        if (visit.tookActivation || open.hasExpired(kActivationMs)) box.accept();
      });
      open.start();
      watch.start(5);
      box.exec();
    }
    EXPECT_TRUE(visit.tookActivation) << "the modal window never took the activation";
    if (visit.owner) {
      visit.owner->activateWindow();
      visit.ownerActiveAgain = QTest::qWaitForWindowActive(visit.owner, kActivationMs);
      EXPECT_TRUE(visit.ownerActiveAgain) << "the window under the modal one never had the activation back";
    }
    return visit;
  }
};

}  // namespace hvx::desk::testing
