#include "testlib/windows/mouse_parts.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "testlib/windows/keyboard_button.h"

namespace hvxtest::windows {
namespace {

constexpr int kStepsLeft = 2160;
constexpr int kStepsWidth = 3675;
// The words that name the keyboard's way out, on the window and for a screen reader.
constexpr char kLeaveKey[] = "Press Esc to cancel the test.";

QLabel* Label(QWidget* parent, const QString& name, const QString& text, int top, int height) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(Px(kStepsLeft), Px(top), Px(kStepsWidth), Px(height));
  return label;
}

}  // namespace

StepLabels::StepLabels(QWidget* parent, const std::vector<int>& tops, const std::vector<QString>& instructions) {
  QFont bold("Sans Serif");
  bold.setPointSizeF(8.25);
  bold.setBold(true);
  for (size_t i = 0; i < tops.size(); ++i) {
    const int top = tops[i];
    const QString index = QString::number(i);
    QLabel* step = Label(parent, "lblStep_" + index, QString("Step %1.").arg(i + 1), top, 240);
    step->setFont(bold);
    lblStep.push_back(step);
    // Room for three lines of instruction.
    lblStepInfo.push_back(Label(parent, "lblStepInfo_" + index, instructions[i], top + 240, 600));
    lblStepStatus.push_back(Label(parent, "lblStepStatus_" + index, "- Not completed", top + 840, 240));
  }
}

void StepLabels::ShowCurrentStep(int step) {
  for (size_t i = 0; i < lblStep.size(); ++i) {
    const bool current = static_cast<int>(i) + 1 == step;
    lblStep[i]->setEnabled(current);
    lblStepInfo[i]->setEnabled(current);
    lblStepStatus[i]->setEnabled(current);
  }
}

MousePicture::MousePicture(QWidget* parent) : QWidget(parent) {}

void MousePicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = QRectF(rect()).adjusted(width() * 0.25, height() * 0.06, -width() * 0.25, -height() * 0.06);
  // Body, the two buttons split by a line, and the wheel between them.
  QPainterPath body;
  body.addRoundedRect(area, area.width() * 0.45, area.height() * 0.3);
  painter.setPen(QPen(Qt::darkGray, 1.5));
  painter.setBrush(QColor(230, 230, 235));
  painter.drawPath(body);
  const double split = area.top() + area.height() * 0.4;
  painter.drawLine(QPointF(area.left(), split), QPointF(area.right(), split));
  painter.drawLine(QPointF(area.center().x(), area.top()), QPointF(area.center().x(), split));
  const QRectF wheel(area.center().x() - area.width() * 0.06, area.top() + area.height() * 0.1, area.width() * 0.12,
                     area.height() * 0.18);
  painter.setBrush(Qt::darkGray);
  painter.drawRoundedRect(wheel, wheel.width() / 2, wheel.width() / 2);
}

MouseForm::MouseForm(std::shared_ptr<FormState> state, const QString& caption, int widthTwips, int heightTwips,
                     QWidget* owner)
    : TestForm(std::move(state), caption, widthTwips, heightTwips, owner) {
  // The small dialog font the layout in twips is made for.
  QFont small("Sans Serif");
  small.setPointSizeF(8.25);
  setFont(small);
  const int buttonTop = heightTwips - 375 - 105;
  for (auto [name, top] : {std::pair{"Line1", buttonTop - 120}, std::pair{"Line2", buttonTop - 105}}) {
    auto* line = new QFrame(this);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(0, Px(top), Px(widthTwips), 2);
  }
  cmdCancel_ = new QPushButton("Cancel", this);
  cmdCancel_->setObjectName("cmdCancel");
  const int cancelLeft = widthTwips - 1095 - 120;
  cmdCancel_->setGeometry(Px(cancelLeft), Px(buttonTop), Px(1095), Px(375));
  connect(cmdCancel_, &QPushButton::clicked, this, &MouseForm::Cancel);
  // The mouse is what is tested, not the keyboard: Cancel is a keyboard control and Esc leaves.
  makeKeyboardButton(cmdCancel_, cmdCancel_->text());
  auto* leave = new QLabel(kLeaveKey, this);
  leave->setObjectName("lblLeaveKey");
  leave->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  leave->setGeometry(Px(120), Px(buttonTop), Px(cancelLeft - 240), Px(375));
  // A reader speaks the window and the focused Cancel, not the label: both carry its words.
  setAccessibleDescription(kLeaveKey);
  cmdCancel_->setAccessibleDescription(kLeaveKey);
}

void MouseForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    cmdCancel_->click();
    return;
  }
  TestForm::keyPressEvent(event);
}

}  // namespace hvxtest::windows
