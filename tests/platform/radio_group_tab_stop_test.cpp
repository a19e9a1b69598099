#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <array>
#include <string>

#include "platform/qt/radio_group_tab_stop.h"

namespace {

void oneTabStopOnce() {
  static const bool installed = (hvx::platform::qt::makeRadioGroupsOneTabStop(*qApp), true);
  (void)installed;
}

// A field, three radio buttons and a field, in Tab order, in a window shown and active. The
// buttons are one group either by an exclusive button group or as auto-exclusive siblings.
struct Form {
  explicit Form(bool buttonGroup) {
    auto* layout = new QVBoxLayout(&window);
    before = new QLineEdit(&window);
    layout->addWidget(before);
    auto* group = buttonGroup ? new QButtonGroup(&window) : nullptr;
    for (int i = 0; i < 3; ++i) {
      radios[i] = new QRadioButton(QStringLiteral("Choice %1").arg(i), &window);
      if (group) group->addButton(radios[i], i);
      layout->addWidget(radios[i]);
    }
    after = new QLineEdit(&window);
    layout->addWidget(after);
  }
  bool shown() {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
  }
  std::string focused() const {
    QWidget* now = QApplication::focusWidget();
    if (now == before) return "before";
    if (now == after) return "after";
    for (int i = 0; i < 3; ++i)
      if (now == radios[i]) return "choice " + std::to_string(i);
    return "elsewhere";
  }
  QWidget window;
  QLineEdit* before = nullptr;
  QLineEdit* after = nullptr;
  std::array<QRadioButton*, 3> radios{};
};

struct Case {
  bool buttonGroup;
  int chosen;   // -1: none
};

class RadioGroupTabStop : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { oneTabStopOnce(); }
};

// Tab and Shift+Tab into the group land on its chosen button and leave the group from there;
// with none chosen, on the first button met.
TEST_P(RadioGroupTabStop, TabEntersAndLeavesTheGroupAtItsChosenButton) {
  const Case c = GetParam();
  Form form(c.buttonGroup);
  if (c.chosen >= 0) form.radios[c.chosen]->setChecked(true);
  ASSERT_TRUE(form.shown());
  const std::string entered = "choice " + std::to_string(c.chosen >= 0 ? c.chosen : 0);
  form.before->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(form.focused(), entered);
  if (c.chosen < 0) return;
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(form.focused(), "after");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(form.focused(), entered);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(form.focused(), "before");
}

INSTANTIATE_TEST_SUITE_P(Groups, RadioGroupTabStop,
                         ::testing::Values(Case{true, 1}, Case{false, 1}, Case{true, 2}, Case{false, 0}, Case{true, -1},
                                           Case{false, -1}),
                         [](const auto& info) {
                           return std::string(info.param.buttonGroup ? "ButtonGroup" : "Siblings") +
                                  (info.param.chosen < 0 ? "NoneChosen" : "Chosen" + std::to_string(info.param.chosen));
                         });

// The arrows still move the choice, and the Tab stop follows it; a click still takes the focus.
TEST(RadioGroupTabStopMoves, ArrowsAndClicksStillReachEveryButton) {
  oneTabStopOnce();
  for (bool buttonGroup : {true, false}) {
    SCOPED_TRACE(buttonGroup ? "button group" : "siblings");
    Form form(buttonGroup);
    form.radios[1]->setChecked(true);
    ASSERT_TRUE(form.shown());
    form.radios[1]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.radios[1], Qt::Key_Down);
    EXPECT_EQ(form.focused(), "choice 2");
    EXPECT_TRUE(form.radios[2]->isChecked());
    form.after->setFocus();
    QTest::keyClick(form.after, Qt::Key_Backtab);
    EXPECT_EQ(form.focused(), "choice 2") << "the new choice is the Tab stop";
    QTest::mouseClick(form.radios[0], Qt::LeftButton, {}, QPoint(8, form.radios[0]->height() / 2));   // on its mark
    EXPECT_EQ(form.focused(), "choice 0");
    EXPECT_TRUE(form.radios[0]->isChecked());
  }
}

}  // namespace
