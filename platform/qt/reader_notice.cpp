#include "platform/qt/reader_notice.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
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

// A window of its own, owned by `window`: a reader that speaks a notification first speaks the
// windows around it that it has not spoken yet, and to speak a window it looks through all that
// the window holds (the test window's thousands of lines, one question each); a notification
// that is a window of its own has nothing around it. It is a tool tip's kind of window, which no
// window manager or display activates, off the screen; the toolkit tells a reader nothing of such
// a window being shown, so the notice tells it itself.
ReaderNoticeItem::ReaderNoticeItem(QWidget* window, const QString& text)
    : QWidget(window, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::WindowTransparentForInput),
      text_(text) {
  installNoticeInterface();
  setObjectName("readerNotice");
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(-10, -10, 1, 1);
  hide();   // not shown until it is told
}

ReaderNotice::ReaderNotice(QWidget* window) : QObject(window), window_(window) {
  window_->installEventFilter(this);
  showLater_.setSingleShot(true);
  connect(&showLater_, &QTimer::timeout, this, [this] { showDue(); });
}

void ReaderNotice::tell(const QString& text) {
  text_ = text;
  turns_.append(text);
  passing_.clear();   // a turn changes what the passing state meant
  showDue();
}

void ReaderNotice::answer(const QString& text) {
  text_ = text;
  turns_.append(text);
  passing_.clear();
  show(turns_.join(QLatin1Char(' ')));
  turns_.clear();
  sinceTurn_.start();
  showLater_.stop();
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
  // A reader speaks a notification as it comes to be shown; a window not shown yet tells nothing.
  if (window_->isVisible()) {
    item->show();
    QAccessibleEvent shown(item, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
  }
  sinceShown_.start();
  while (items_.size() > static_cast<std::size_t>(kKeptItems)) {
    if (items_.front()) items_.front()->deleteLater();
    items_.pop_front();
  }
}

// The notice shown goes with its window.
bool ReaderNotice::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Hide && !items_.empty() && items_.back())
    items_.back()->hide();
  return QObject::eventFilter(watched, event);
}

QString ReaderNotice::shownText() const {
  return !items_.empty() && items_.back() ? items_.back()->text() : QString();
}

}  // namespace hvx::platform::qt
