#include "platform/qt/radio_group_tab_stop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QList>
#include <QRadioButton>

namespace hvx::platform::qt {
namespace {

// The focus policy a button had before it was first looked at: what it has while it is a Tab stop.
constexpr const char* kOwnPolicy = "hvxOwnFocusPolicy";

QList<QAbstractButton*> groupOf(QAbstractButton* button) {
  if (QButtonGroup* group = button->group())
    return group->exclusive() ? group->buttons() : QList<QAbstractButton*>{button};
  if (!button->autoExclusive() || button->parentWidget() == nullptr) return {button};
  QList<QAbstractButton*> members;
  for (QAbstractButton* sibling : button->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
    if (sibling->autoExclusive() && sibling->group() == nullptr && sibling->isCheckable()) members.push_back(sibling);
  return members;
}

// The chosen button is the group's one Tab stop while it can take the keyboard; otherwise all are.
void settle(QAbstractButton* anyMember) {
  const QList<QAbstractButton*> members = groupOf(anyMember);
  QAbstractButton* chosen = nullptr;
  for (QAbstractButton* member : members)
    if (member->isChecked() && member->isEnabled()) chosen = member;
  for (QAbstractButton* member : members) {
    const QVariant own = member->property(kOwnPolicy);
    if (!own.isValid()) continue;   // not a radio button looked at yet
    const auto policy = static_cast<Qt::FocusPolicy>(own.toInt());
    member->setFocusPolicy(chosen == nullptr || member == chosen ? policy : Qt::ClickFocus);
  }
}

class RadioTabStops final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::Polish && type != QEvent::EnabledChange) return false;
    auto* radio = qobject_cast<QRadioButton*>(watched);
    if (radio == nullptr) return false;
    if (!radio->property(kOwnPolicy).isValid()) {
      radio->setProperty(kOwnPolicy, static_cast<int>(radio->focusPolicy()));
      connect(radio, &QAbstractButton::toggled, this, [radio] { settle(radio); });
    }
    settle(radio);
    return false;
  }
};

}  // namespace

void makeRadioGroupsOneTabStop(QApplication& app) { app.installEventFilter(new RadioTabStops(&app)); }

}  // namespace hvx::platform::qt
