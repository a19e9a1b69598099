#include "testlib/windows/form_host.h"

#include <QApplication>
#include <QThread>

#include "platform/qt/on_top_window.h"

namespace hvxtest::windows {
namespace {

// Widgets exist only inside a widget application, on its thread.
bool CanShowWidgets() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

FormHost::FormHost(FormMaker maker) : maker_(std::move(maker)) {}

FormHost::~FormHost() {
  if (!form_.isNull() && CanShowWidgets()) delete form_.data();
}

void FormHost::open() {
  // Every load starts as cancelled, so a run never inherits the verdict of an earlier one.
  state_->FormResult = kFormCancelled;
  // A window still up from an earlier show (nobody waited for it) gives way to the new one.
  if (!form_.isNull()) delete form_.data();
  // Without a widget application there is nothing to show: the test stays cancelled.
  if (!CanShowWidgets()) return;
  // Owned by the window the user works in (the modal test window before any other), so the
  // window manager keeps it above that window.
  form_ = maker_(state_, hvx::platform::qt::onTopOwner());
  if (form_.isNull()) return;
  form_->setWindowModality(Qt::ApplicationModal);
  form_->show();
  form_->raise();
  form_->activateWindow();
}

bool FormHost::isOpen() const { return !form_.isNull() && form_->isVisible(); }

}  // namespace hvxtest::windows
