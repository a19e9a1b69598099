#include "platform/qt/reader_notice.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>
#include <limits>

namespace hvx::platform::qt {
namespace {

class ReaderNoticeAccessible : public QAccessibleWidget {
 public:
  explicit ReaderNoticeAccessible(ReaderNoticeItem* item) : QAccessibleWidget(item, QAccessible::Notification) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<const ReaderNoticeItem*>(object())->text();
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* noticeInterface(const QString& className, QObject* object) {
  if (className != QLatin1String(ReaderNoticeItem::staticMetaObject.className()) || !object->isWidgetType())
    return nullptr;
  return new ReaderNoticeAccessible(static_cast<ReaderNoticeItem*>(object));
}

void installNoticeInterface() {
  static const bool installed = (QAccessible::installFactory(&noticeInterface), true);
  (void)installed;
}

}  // namespace

ReaderNoticeItem::ReaderNoticeItem(QWidget* window, const QString& text) : QWidget(window), text_(text) {
  installNoticeInterface();
  setObjectName("readerNotice");
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(0, 0, 0, 0);
  hide();   // not shown until it is told
}

ReaderNotice::ReaderNotice(QWidget* window) : QObject(window), window_(window) {
  showLater_.setSingleShot(true);
  connect(&showLater_, &QTimer::timeout, this, [this] { showDue(); });
}

void ReaderNotice::tell(const QString& text) {
  text_ = text;
  turns_.append(text);
  passing_.clear();   // a turn changes what the passing state meant
  showDue();
}

void ReaderNotice::tellPassing(const QString& text) {
  passing_ = text;
  showDue();
}

qint64 ReaderNotice::since(const QElapsedTimer& timer) {
  return timer.isValid() ? timer.elapsed() : std::numeric_limits<qint64>::max();
}

// Shows what is due now, and comes back when what still waits will be.
void ReaderNotice::showDue() {
  const qint64 turnGap = std::chrono::milliseconds(kNoticeGap).count();
  const qint64 passingGap = std::chrono::milliseconds(kPassingGap).count();
  qint64 wait = 0;
  if (!turns_.isEmpty()) {
    wait = turnGap - since(sinceTurn_);
    if (wait <= 0) {
      show(turns_.join(QLatin1Char(' ')));
      turns_.clear();
      sinceTurn_.start();
      wait = 0;
    }
  } else if (!passing_.isEmpty()) {
    wait = std::max(turnGap - since(sinceTurn_), passingGap - since(sinceShown_));
    if (wait <= 0) {
      if (passing_ != shownText()) show(passing_);   // a state that came back is still the one told
      passing_.clear();
      wait = 0;
    }
  }
  if (wait > 0) {
    if (!showLater_.isActive() || showLater_.remainingTime() > wait) showLater_.start(static_cast<int>(wait));
  } else if (!passing_.isEmpty() && !showLater_.isActive()) {
    showLater_.start(static_cast<int>(passingGap));
  }
}

void ReaderNotice::show(const QString& text) {
  auto* item = new ReaderNoticeItem(window_, text);
  if (!items_.empty() && items_.back()) items_.back()->hide();
  items_.push_back(item);
  // A reader speaks a notification as it comes to be shown.
  item->show();
  sinceShown_.start();
  while (items_.size() > static_cast<std::size_t>(kKeptItems)) {
    if (items_.front()) items_.front()->deleteLater();
    items_.pop_front();
  }
}

QString ReaderNotice::shownText() const {
  return !items_.empty() && items_.back() ? items_.back()->text() : QString();
}

}  // namespace hvx::platform::qt
