#pragma once
#include <QPointer>
#include <QWidget>

#include "platform/ui.h"

namespace hvx::platform::qt {

// Message boxes as QMessageBox; a modal window is shown and waited for in the event loop.
class QtUi final : public IUi {
 public:
  void showModal(IModalWindow& window) override;

 protected:
  MessageResult showMessageBox(const MessageBoxRequest& request) override;
};

// A Qt window as a modal window: open() shows it application-modal; it is open while visible.
// A window that is deleted counts as closed.
class WidgetModalWindow final : public IModalWindow {
 public:
  explicit WidgetModalWindow(QWidget* widget) : widget_(widget) {}
  void open() override;
  bool isOpen() const override;

 private:
  QPointer<QWidget> widget_;
};

}  // namespace hvx::platform::qt
