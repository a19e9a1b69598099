#include "testlib/windows/frm_keyboard.h"

#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

#include "testlib/windows/key_codes.h"
#include "testlib/windows/keyboard_layout.h"

namespace hvxtest::windows {
namespace {

// Esc's code on the picture. Its first press is a key of the test like any other; once it has
// counted, pressing it again aborts, so the keyboard alone can leave the window.
constexpr int32_t kLeaveKeyCode = 27;

constexpr char kInfo[] =
    "To complete the test, press one time on each key. Click Refresh to refresh keys or Abort to close the window. "
    "Once Esc has counted, pressing Esc again aborts the test.";

void Place(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(Px(left), Px(top), Px(width), Px(height));
}

QFrame* Separator(QWidget* parent, const char* name, int top) {
  auto* line = new QFrame(parent);
  line->setObjectName(name);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  Place(line, 0, top, 11445, 30);
  return line;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  // No button ever takes the keyboard focus, so no key of the test can press one.
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoDefault(false);
  return button;
}

// A caption wider than its key goes on two lines, breaking at its blank.
void WrapCaption(QPushButton* key) {
  const QString caption = key->text();
  const int room = key->width() - 4;
  if (QFontMetrics(key->font()).horizontalAdvance(caption) <= room || !caption.contains(' ')) return;
  key->setText(QString(caption).replace(caption.indexOf(' '), 1, '\n'));
}

}  // namespace

FocusHolder::FocusHolder(KeyboardForm& form, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName("cmdFocus");
  setFocusPolicy(Qt::StrongFocus);
}

bool FocusHolder::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Every key is the test's, never a shortcut's.
      event->accept();
      return true;
    case QEvent::KeyPress:
      // Taken before focus navigation would see Tab.
      form_.KeyDown(*static_cast<QKeyEvent*>(event));
      return true;
    case QEvent::KeyRelease:
      form_.KeyUp(*static_cast<QKeyEvent*>(event));
      return true;
    default: return QWidget::event(event);
  }
}

KeyboardForm::KeyboardForm(std::shared_ptr<FormState> state, QWidget* owner)
    : TestForm(std::move(state), "Keyboard test", 11445, 4485, owner), useScanCodes_(PlatformGivesXkbKeyCodes()) {
  setObjectName("frmKeyboard");
  lblInfo_ = new QLabel(kInfo, this);
  lblInfo_->setObjectName("lblInfo");
  lblInfo_->setWordWrap(true);
  Place(lblInfo_, 60, 90, 11295, 450);
  // A reader speaks the window and its focus holder, never the label: both carry its words.
  setAccessibleDescription(kInfo);
  Separator(this, "Line1_0", 555);
  Separator(this, "Line2_0", 3900);

  QFont keyFont("Arial");
  keyFont.setPointSizeF(8.25);
  QFont smallFont("Arial");
  smallFont.setPointSizeF(6);
  for (const KeyCap& cap : KeyboardLayout()) {
    QPushButton* key = Button(this, "cmdKey", QString::fromUtf8(cap.caption));
    // The code, not the caption, links a button to its key.
    key->setProperty("tag", QString::number(cap.code));
    key->setProperty("index", static_cast<int>(cmdKey_.size()));
    key->setFont(cap.smallFont ? smallFont : keyFont);
    Place(key, cap.left, cap.top, cap.width, cap.height);
    WrapCaption(key);
    // A click on a key neither hides nor counts it; the focus stays with the holder.
    connect(key, &QPushButton::clicked, this, [this] { cmdFocus_->setFocus(); });
    cmdKey_.push_back(key);
  }

  auto* lblProgress = new QLabel("Progress", this);
  lblProgress->setObjectName("lblProgress");
  Place(lblProgress, 60, 4080, 1200, 255);
  pbProgress_ = new QProgressBar(this);
  pbProgress_->setObjectName("pbProgress");
  pbProgress_->setRange(0, static_cast<int>(cmdKey_.size()));
  pbProgress_->setValue(0);
  pbProgress_->setTextVisible(false);
  Place(pbProgress_, 1320, 4020, 3795, 375);

  cmdRefresh_ = Button(this, "cmdRefresh", "Refresh");
  Place(cmdRefresh_, 9060, 4020, 1095, 375);
  connect(cmdRefresh_, &QPushButton::clicked, this, &KeyboardForm::Refresh);
  cmdCancel_ = Button(this, "cmdCancel", "Abort");
  Place(cmdCancel_, 10260, 4020, 1095, 375);
  connect(cmdCancel_, &QPushButton::clicked, this, &KeyboardForm::Abort);

  // The focus holder sits inside a small frame that keeps it out of sight.
  auto* fraHideFocus = new QFrame(this);
  fraHideFocus->setObjectName("fraHideFocus");
  Place(fraHideFocus, 6420, 4140, 495, 315);
  cmdFocus_ = new FocusHolder(*this, fraHideFocus);
  cmdFocus_->setGeometry(0, 0, 1, 1);
  cmdFocus_->setAccessibleName(windowTitle());
  cmdFocus_->setAccessibleDescription(kInfo);
  setFocusProxy(cmdFocus_);
  cmdFocus_->setFocus();
}

bool KeyboardForm::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride: event->accept(); return true;
    // Keys that reach the window itself (no focus widget yet) count the same.
    case QEvent::KeyPress: KeyDown(*static_cast<QKeyEvent*>(event)); return true;
    case QEvent::KeyRelease: KeyUp(*static_cast<QKeyEvent*>(event)); return true;
    case QEvent::WindowActivate: cmdFocus_->setFocus(); break;
    // Releases that happen while another window listens are never seen; start afresh.
    case QEvent::WindowDeactivate: down_.clear(); break;
    default: break;
  }
  return TestForm::event(event);
}

uint64_t KeyboardForm::KeyOf(const QKeyEvent& event) const {
  if (event.nativeScanCode() != 0) return event.nativeScanCode();
  const bool keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
  return (uint64_t{1} << 40) | (uint64_t{keypad} << 32) | static_cast<uint32_t>(event.key()) |
         (uint64_t{event.nativeVirtualKey()} << 41);
}

void KeyboardForm::KeyDown(const QKeyEvent& event) {
  if (unloaded() || event.isAutoRepeat()) return;
  if (!down_.insert(KeyOf(event)).second) return;
  KeyIdentity key;
  key.qtKey = event.key();
  key.keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
  key.scanCode = event.nativeScanCode();
  key.keySymbol = event.nativeVirtualKey();
  const int32_t code = VirtualKeyCode(key, useScanCodes_);
  if (code == 0) return;
  if (code == kLeaveKeyCode && Counted(code)) {
    Abort();
    return;
  }
  MarkPressed(code);
}

bool KeyboardForm::Counted(int32_t code) const {
  const QString tag = QString::number(code);
  bool onPicture = false;
  for (const QPushButton* key : cmdKey_) {
    if (key->property("tag").toString() != tag) continue;
    if (!key->isHidden()) return false;
    onPicture = true;
  }
  return onPicture;
}

void KeyboardForm::KeyUp(const QKeyEvent& event) {
  if (event.isAutoRepeat()) return;
  down_.erase(KeyOf(event));
}

void KeyboardForm::MarkPressed(int32_t code) {
  const QString tag = QString::number(code);
  for (QPushButton* key : cmdKey_) {
    if (key->isHidden() || key->property("tag").toString() != tag) continue;
    key->hide();
    ++pressedKeyCount_;
    pbProgress_->setValue(pressedKeyCount_);
  }
  for (const QPushButton* key : cmdKey_)
    if (!key->isHidden()) return;
  Finish(kFormCompleted);
}

void KeyboardForm::Refresh() {
  for (QPushButton* key : cmdKey_) key->show();
  pressedKeyCount_ = 0;
  pbProgress_->setValue(0);
  cmdFocus_->setFocus();
}

void KeyboardForm::Abort() { Finish(kFormCancelled); }

}  // namespace hvxtest::windows
