#include "platform/qt/reader_notice.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace hvx::platform::qt {
namespace {

class ReaderNoticeAccessible : public QAccessibleWidget {
 public:
  explicit ReaderNoticeAccessible(ReaderNotice* notice) : QAccessibleWidget(notice, QAccessible::Notification) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<const ReaderNotice*>(object())->text();
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* noticeInterface(const QString& className, QObject* object) {
  if (className != QLatin1String(ReaderNotice::staticMetaObject.className()) || !object->isWidgetType())
    return nullptr;
  return new ReaderNoticeAccessible(static_cast<ReaderNotice*>(object));
}

void installNoticeInterface() {
  static const bool installed = (QAccessible::installFactory(&noticeInterface), true);
  (void)installed;
}

}  // namespace

ReaderNotice::ReaderNotice(QWidget* window) : QWidget(window) {
  installNoticeInterface();
  setObjectName("readerNotice");
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(0, 0, 0, 0);
  hide();   // not shown with its window: a notice with nothing to tell is not told
}

void ReaderNotice::tell(const QString& text) {
  text_ = text;
  // A reader speaks a notification as it comes to be shown: hidden and shown again, it is told
  // once more with its new text.
  hide();
  show();
}

}  // namespace hvx::platform::qt
