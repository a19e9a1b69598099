#include "platform/qt/focus_mark.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

#include "platform/qt/widget_of.h"

namespace hvx::platform::qt {
namespace {

// The ring inside `area`: every pixel of its outer two rows and columns.
void drawRing(QPainter* painter, const QRect& area) {
  if (area.width() <= 2 * kFocusMarkWidth || area.height() <= 2 * kFocusMarkWidth) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  const QRect inner = area.adjusted(kFocusMarkWidth, kFocusMarkWidth, -kFocusMarkWidth, -kFocusMarkWidth);
  QRegion ring = QRegion(area).subtracted(QRegion(inner));
  for (const QRect& part : ring) painter->fillRect(part, kFocusMarkColour);
  painter->restore();
}

bool focused(const QStyleOption* option) { return option != nullptr && (option->state & QStyle::State_HasFocus); }

// Draws a control with the wrapped style as if it had no focus (so none of the wrapped style's
// own, faint marks is drawn), then the ring round it when it has the focus.
template <class Option, class Draw>
bool drawRinged(const QStyleOption* option, QPainter* painter, const Draw& draw) {
  const auto* typed = qstyleoption_cast<const Option*>(option);
  if (typed == nullptr) return false;
  Option plain(*typed);
  plain.state &= ~QStyle::State_HasFocus;
  draw(&plain);
  if (focused(option)) drawRing(painter, option->rect);
  return true;
}

constexpr int kTabSideSpace = 7;

class FocusMarkStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    switch (element) {
      case PE_FrameFocusRect:
        // Asked for by whatever marks a part of itself: the current line of a list or tree,
        // a control the cases below do not know.
        drawRing(painter, option->rect);
        return;
      case PE_PanelLineEdit: {
        // A field's own frame; a text field inside a list box or spin box draws none and is
        // marked by its box.
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (frame != nullptr && frame->lineWidth > 0 &&
            drawRinged<QStyleOptionFrame>(option, painter, [&](const QStyleOption* plain) {
              QProxyStyle::drawPrimitive(element, plain, painter, widget);
            }))
          return;
        break;
      }
      default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    auto base = [&](const QStyleOption* plain) { QProxyStyle::drawControl(element, plain, painter, widget); };
    switch (element) {
      case CE_PushButton:
        if (drawRinged<QStyleOptionButton>(option, painter, base)) return;
        break;
      case CE_CheckBox:
      case CE_RadioButton:
        if (drawRinged<QStyleOptionButton>(option, painter, base)) return;
        break;
      case CE_TabBarTabShape:
        // A strip draws each tab as a shape and then a label: the ring goes with the shape, the
        // label is drawn plain.
        if (drawRinged<QStyleOptionTab>(option, painter, base)) return;
        break;
      case CE_TabBarTabLabel:
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
          QStyleOptionTab plain(*tab);
          plain.state &= ~State_HasFocus;
          base(&plain);
          return;
        }
        break;
      case CE_ShapedFrame:
        // The frame of a list, tree or text area that holds the keyboard.
        if (drawRinged<QStyleOptionFrame>(option, painter, base)) return;
        break;
      default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    auto base = [&](const QStyleOption* plain) {
      QProxyStyle::drawComplexControl(control, static_cast<const QStyleOptionComplex*>(plain), painter, widget);
    };
    switch (control) {
      case CC_ComboBox:
        if (drawRinged<QStyleOptionComboBox>(option, painter, base)) return;
        break;
      case CC_SpinBox:
        if (drawRinged<QStyleOptionSpinBox>(option, painter, base)) return;
        break;
      case CC_ToolButton:
        if (drawRinged<QStyleOptionToolButton>(option, painter, base)) return;
        break;
      case CC_Slider:
        if (drawRinged<QStyleOptionSlider>(option, painter, base)) return;
        break;
      default:
        break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_TextCursorWidth) return kFocusMarkWidth;
    // The space either side of a tab's caption: enough for the ring inside the tab to clear the
    // caption, and narrow enough for a dialog's seven tabs to show in full.
    if (metric == PM_TabBarTabHSpace) return kTabSideSpace * 2;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// The focus a window gives a control as it opens (the first in its Tab order, or the one the
// window chose) counts as the keyboard's: the window is marked as moved by keys, and a text
// field's text is selected as Tab selects it, so the window looks at once as it will after Tab
// and Shift+Tab, and typing replaces the text as it does after Tab.
class OpeningCountsAsKeys final : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Every event passes here: only a showing and a focus given are looked at, by type first.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::FocusIn) return false;
    QWidget* widget = widgetOf(watched);
    if (widget == nullptr) return false;
    if (type == QEvent::Show && widget->isWindow()) {
      widget->setProperty(kOpening, true);
    } else if (type == QEvent::FocusIn && !widget->isWindow()) {
      // (a window itself is told of the focus too as it activates; a control is what counts)
      QWidget* window = widget->window();
      if (!window->property(kOpening).toBool()) return false;
      window->setProperty(kOpening, QVariant());
      if (byKeysOrMouse(static_cast<QFocusEvent*>(event)->reason())) return false;
      window->setAttribute(Qt::WA_KeyboardFocusChange);
      // After the control has taken the focus its own way.
      QMetaObject::invokeMethod(widget, [widget] { selectText(widget); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  static constexpr const char* kOpening = "hvxOpening";

  static bool byKeysOrMouse(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
           reason == Qt::MouseFocusReason;
  }

  static void selectText(QWidget* control) {
    if (!control->hasFocus()) return;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
      spin->selectAll();
      return;
    }
    auto* field = qobject_cast<QLineEdit*>(control);
    if (auto* box = qobject_cast<QComboBox*>(control)) field = box->lineEdit();
    if (field != nullptr && !field->hasSelectedText()) field->selectAll();
  }
};

}  // namespace

void useProgramFocusMark() {
  if (dynamic_cast<FocusMarkStyle*>(QApplication::style()) != nullptr) return;
  // The proxy takes the current style as its base; QApplication owns the proxy.
  QApplication::setStyle(new FocusMarkStyle(QApplication::style()->name()));
  qApp->installEventFilter(new OpeningCountsAsKeys(qApp));
}

}  // namespace hvx::platform::qt
