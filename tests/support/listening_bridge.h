#pragma once
// A desktop's accessibility bridge, stood in for where the platform has none (offscreen): while
// one lives, the platform's accessibility is on and every event is taken as a bridge takes it, the
// item it names made and given its id, then handed to `heard` when one is given. The platform's
// accessibility and the update handler are as they were again afterwards. It hears the changes
// of a test window's progress and names as a reader's bridge is told them (paced,
// desk/testrun/reader_change_pace.h) only when it is made before the window; made after it, it
// stands in front of the pacing and hears every change.
#include <QAccessible>
#include <string>
#include <vector>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace hvx::testing {

class ListeningBridge {
 public:
  using Heard = void (*)(QAccessibleEvent* event, QAccessibleInterface* item);

  explicit ListeningBridge(Heard heard = nullptr)
      : platform_(QGuiApplicationPrivate::platformIntegration()->accessibility()) {
    heard_ = heard;
    wasActive_ = platform_->isActive();
    previous_ = QAccessible::installUpdateHandler(&take);
    platform_->setActive(true);
  }
  ~ListeningBridge() {
    platform_->setActive(wasActive_);
    QAccessible::installUpdateHandler(previous_);
    heard_ = nullptr;
  }
  ListeningBridge(const ListeningBridge&) = delete;
  ListeningBridge& operator=(const ListeningBridge&) = delete;

 private:
  static void take(QAccessibleEvent* event) {
    QAccessibleInterface* item = event->accessibleInterface();
    if (item) QAccessible::uniqueId(item);
    if (heard_) heard_(event, item);
  }
  static inline Heard heard_ = nullptr;
  QPlatformAccessibility* platform_;
  bool wasActive_ = false;
  QAccessible::UpdateHandler previous_ = nullptr;
};

// The names of the items a bridge is told hold the focus, in order: a bridge made with
// ListeningBridge{&hearFocus} adds to it.
inline std::vector<std::string>& focusTold() {
  static std::vector<std::string> names;
  return names;
}
inline void hearFocus(QAccessibleEvent* event, QAccessibleInterface* item) {
  if (event->type() == QAccessible::Focus && item != nullptr)
    focusTold().push_back(item->text(QAccessible::Name).toStdString());
}

}  // namespace hvx::testing
