#include "testlib/windows/test_form.h"

#include <QGuiApplication>
#include <QScreen>

namespace hvxtest::windows {

TestForm::TestForm(std::shared_ptr<FormState> state, const QString& caption, int clientWidthTwips,
                   int clientHeightTwips, QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      state_(std::move(state)) {
  // Closing the window by any road (the close box too) destroys it; the verdict stays in the state.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(caption);
  setFixedSize(Px(clientWidthTwips), Px(clientHeightTwips));
}

void TestForm::Unload() {
  if (!unloaded_) close();
}

void TestForm::Finish(int32_t formResult) {
  if (unloaded_) return;
  state_->FormResult = formResult;
  Unload();
}

void TestForm::closeEvent(QCloseEvent* event) {
  // The close box leaves the verdict as it stands: cancelled.
  unloaded_ = true;
  QWidget::closeEvent(event);
}

void TestForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (centred_) return;
  centred_ = true;
  QRect area;
  if (QWidget* owner = parentWidget()) {
    area = owner->window()->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (area.isValid()) move(area.center() - rect().center());
}

}  // namespace hvxtest::windows
