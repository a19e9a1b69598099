// Every keyboard and mouse test window is left by a key it names: the words are on the window
// and in what a screen reader speaks when it opens (the window's description and the focused
// control's), and pressing that key leaves the window with the verdict of its Abort or Cancel.
#include <QAccessible>
#include <QLabel>
#include <string>
#include <vector>

#include "testlib/windows/frm_keyboard.h"
#include "testlib/windows/frm_mouse_clicks.h"
#include "testlib/windows/frm_mouse_drag_drop.h"
#include "testlib/windows/frm_mouse_movement.h"
#include "tests/testlib/windows/windows_fixture.h"

namespace hvxtest::windows::testing {
namespace {

const Key kEsc{1, Qt::Key_Escape};

struct LeaveCase {
  const char* label;
  FormHost::FormMaker make;
  int presses;          // of the named key, released between
  const char* words;    // the sentence that names it
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.label; }

class LeaveKey : public ::testing::TestWithParam<LeaveCase> {
 protected:
  LeaveKey() : host_(GetParam().make) { App(); }
  ~LeaveKey() override {
    if (host_.form() != nullptr) host_.form()->close();
    Settle();
  }

  TestForm* Open() {
    host_.open();
    TestForm* form = host_.form();
    EXPECT_NE(form, nullptr);
    if (form != nullptr) {
      EXPECT_TRUE(QTest::qWaitForWindowActive(form, 30000));
    }
    return form;
  }

  FormHost host_;
};

QString AccessibleDescription(QObject* object) {
  QAccessibleInterface* item = QAccessible::queryAccessibleInterface(object);
  return item != nullptr ? item->text(QAccessible::Description) : QString();
}

TEST_P(LeaveKey, IsNamedOnTheWindowAndToAReader) {
  TestForm* form = Open();
  ASSERT_NE(form, nullptr);
  const QString words = QString::fromUtf8(GetParam().words);
  QStringList shown;
  for (QLabel* label : form->findChildren<QLabel*>()) {
    if (!label->isVisible() || !label->text().contains(words)) continue;
    shown << label->text();
    // All of the words show: the label has room for them in the window's fixed layout.
    const int width = label->width() - 2 * label->margin();
    const QSize needed =
        label->wordWrap() ? QSize(width, label->heightForWidth(label->width())) : label->sizeHint();
    EXPECT_LE(needed.width(), label->width()) << label->text().toStdString();
    EXPECT_LE(needed.height(), label->height()) << label->text().toStdString();
    EXPECT_TRUE(form->rect().contains(label->geometry())) << label->text().toStdString();
  }
  EXPECT_EQ(shown.size(), 1) << "the words on the window";
  EXPECT_TRUE(AccessibleDescription(form).contains(words)) << AccessibleDescription(form).toStdString();
  ASSERT_NE(form->focusWidget(), nullptr);
  EXPECT_TRUE(AccessibleDescription(form->focusWidget()).contains(words))
      << "what a reader speaks of the focused control: "
      << AccessibleDescription(form->focusWidget()).toStdString();
}

TEST_P(LeaveKey, LeavesTheWindowCancelled) {
  host_.FormResult(0);
  TestForm* form = Open();
  ASSERT_NE(form, nullptr);
  for (int press = 1; press < GetParam().presses; ++press) Tap(form, kEsc);
  EXPECT_TRUE(host_.isOpen()) << "before the named key's last press";
  Tap(form, kEsc);
  EXPECT_FALSE(host_.isOpen());
  EXPECT_EQ(host_.FormResult(), kFormCancelled);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LeaveKey,
    ::testing::Values(
        LeaveCase{"Keyboard", [](auto s, auto o) { return new KeyboardForm(s, o); }, 2,
                  "Once Esc has counted, pressing Esc again aborts the test."},
        LeaveCase{"Movement", [](auto s, auto o) { return new MouseMovementForm(s, o); }, 1,
                  "Press Esc to cancel the test."},
        LeaveCase{"Clicks", [](auto s, auto o) { return new MouseClicksForm(s, o, [] { return 3; }); }, 1,
                  "Press Esc to cancel the test."},
        LeaveCase{"DragDrop", [](auto s, auto o) { return new MouseDragDropForm(s, o); }, 1,
                  "Press Esc to cancel the test."}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hvxtest::windows::testing
