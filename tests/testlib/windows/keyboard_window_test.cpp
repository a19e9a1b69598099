// The keyboard test window, offscreen, driven by keys sent the way the window system sends them.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <thread>
#include <vector>

#include "testlib/windows/frm_keyboard.h"
#include "tests/testlib/windows/windows_fixture.h"

namespace hvxtest::windows::testing {
namespace {

// Kernel key numbers of one press for every key on the picture (the main Enter stands for
// both Enter buttons).
std::vector<uint32_t> EveryKey() {
  std::vector<uint32_t> keys;
  // Kernel keys 1 to 83, six more, ten from 102 to 111 and then 119 make 100 presses. The main
  // Enter (28) hides both Enter buttons, so these 100 presses cover all 101 buttons.
  for (uint32_t k = 1; k <= 83; ++k) keys.push_back(k);
  for (uint32_t k : {87u, 88u, 97u, 98u, 99u, 100u}) keys.push_back(k);
  for (uint32_t k = 102; k <= 111; ++k) keys.push_back(k);
  keys.push_back(119);
  return keys;
}

class KeyboardWindow : public ::testing::Test {
 protected:
  KeyboardWindow()
      : host_([](std::shared_ptr<FormState> state, QWidget* owner) { return new KeyboardForm(state, owner); }) {
    // App() runs in the body, before any test opens a form through the host.
    App();
  }
  // Closes whatever window a test left open, then settles, so the next test's Open starts with no
  // form.
  ~KeyboardWindow() override {
    if (host_.form() != nullptr) host_.form()->close();
    Settle();
  }

  // The cast holds because the host was built with a maker that only makes KeyboardForm. A window
  // that never becomes active within 30 s is recorded as a failure, but the form is still
  // returned.
  KeyboardForm* Open() {
    host_.open();
    auto* form = static_cast<KeyboardForm*>(host_.form());
    EXPECT_NE(form, nullptr);
    if (form != nullptr) {
      EXPECT_TRUE(QTest::qWaitForWindowActive(form, 30000));
    }
    return form;
  }

  // 101 means no key has been pressed since the window loaded or was last refreshed.
  int VisibleKeys(KeyboardForm* form) const {
    int visible = 0;
    for (QPushButton* key : form->keyButtons()) visible += key->isHidden() ? 0 : 1;
    return visible;
  }

  // Tags come in keyButtons order, not press order; ModifiersHideOnlyTheirOwnSide presses 160,
  // 163, 165 but reads back 160, 165, 163.
  std::vector<QString> HiddenTags(KeyboardForm* form) const {
    std::vector<QString> tags;
    for (QPushButton* key : form->keyButtons())
      if (key->isHidden()) tags.push_back(key->property("tag").toString());
    return tags;
  }

  FormHost host_;
};

TEST_F(KeyboardWindow, LoadsWithEveryKeyShownAndTheVerdictCancelled) {
  host_.FormResult(0);  // as the engine leaves it before a show
  KeyboardForm* form = Open();
  EXPECT_TRUE(host_.isOpen());
  // The verdict was set to 0 beforehand, so reading 2 here shows that loading the window itself
  // sets it to cancelled.
  EXPECT_EQ(host_.FormResult(), 2);
  EXPECT_EQ(form->windowTitle(), "Keyboard test");
  EXPECT_EQ(form->infoLabel()->text(),
            "To complete the test, press one time on each key. Click Refresh to refresh keys or Abort to close the "
            "window. Once Esc has counted, pressing Esc again aborts the test.");
  EXPECT_EQ(form->keyButtons().size(), 101u);
  EXPECT_EQ(VisibleKeys(form), 101);
  EXPECT_EQ(form->progressBar()->maximum(), 101);
  EXPECT_EQ(form->progressBar()->value(), 0);
  EXPECT_EQ(form->refreshButton()->text(), "Refresh");
  EXPECT_EQ(form->abortButton()->text(), "Abort");
  EXPECT_EQ(form->focusWidget(), form->focusHolder());
}

TEST_F(KeyboardWindow, CompletesAndClosesOnlyWhenTheLastKeyGoes) {
  KeyboardForm* form = Open();
  const std::vector<uint32_t> keys = EveryKey();
  // Taps every press but the last, 99 in all. Kernel key 28 counts for both Enter buttons, so 100
  // keys count and one button stays visible.
  for (size_t i = 0; i + 1 < keys.size(); ++i) Tap(form, {keys[i]});
  // Partial progress does not pass.
  EXPECT_TRUE(host_.isOpen());
  EXPECT_EQ(host_.FormResult(), 2);
  EXPECT_EQ(form->pressedKeyCount(), 100);
  EXPECT_EQ(VisibleKeys(form), 1);
  Tap(form, {keys.back()});
  EXPECT_FALSE(host_.isOpen());
  // 1 is the completed verdict, set as the last button goes and the window closes.
  EXPECT_EQ(host_.FormResult(), 1);
  Settle();
  EXPECT_EQ(host_.form(), nullptr);  // unloaded
}

TEST_F(KeyboardWindow, AHeldKeyCountsOnce) {
  KeyboardForm* form = Open();
  const Key a{30, Qt::Key_A};
  // The release/press pairs flagged true, as kRepeat sends them below, are the repeats of a held
  // key; none of them counts again.
  SendKey(form, QEvent::KeyPress, a);
  for (int i = 0; i < 3; ++i) {
    SendKey(form, QEvent::KeyRelease, a, true);
    SendKey(form, QEvent::KeyPress, a, true);
  }
  // A second press reported before any release is the same hold.
  SendKey(form, QEvent::KeyPress, a);
  SendKey(form, QEvent::KeyRelease, a);
  EXPECT_EQ(form->pressedKeyCount(), 1);
  EXPECT_EQ(form->progressBar()->value(), 1);
  // A's tag is Qt::Key_A's value, 65.
  EXPECT_EQ(HiddenTags(form), std::vector<QString>{"65"});
}

TEST_F(KeyboardWindow, EitherEnterKeyHidesBothEnterButtons) {
  for (uint32_t enter : {28u, 96u}) {
    SCOPED_TRACE(enter);
    // Each Enter gets its own freshly opened window, which is closed and settled at the end of the
    // loop.
    KeyboardForm* form = Open();
    Tap(form, {enter, enter == 28 ? Qt::Key_Return : Qt::Key_Enter});
    EXPECT_EQ(HiddenTags(form), (std::vector<QString>{"13", "13"}));
    EXPECT_EQ(form->pressedKeyCount(), 2);
    EXPECT_EQ(form->progressBar()->value(), 2);
    form->close();
    Settle();
  }
}

TEST_F(KeyboardWindow, ModifiersHideOnlyTheirOwnSide) {
  KeyboardForm* form = Open();
  Tap(form, {42, Qt::Key_Shift});   // left Shift
  Tap(form, {97, Qt::Key_Control});  // right Ctrl
  Tap(form, {100, Qt::Key_AltGr});   // right Alt
  // Only the pressed side's button hides: left Shift 160, right Ctrl 163, right Alt 165.
  EXPECT_EQ(HiddenTags(form), (std::vector<QString>{"160", "165", "163"}));
  EXPECT_EQ(form->pressedKeyCount(), 3);
}

TEST_F(KeyboardWindow, EscEnterSpaceAndTabAreKeysOfTheTestOnly) {
  KeyboardForm* form = Open();
  Tap(form, {30});  // A, so a Refresh would show
  // Backtab uses kernel key 15 like Tab, so it finds Tab's button already hidden and adds nothing:
  // A 1, Esc 1, both Enters 2, Space 1, Tab 1 make 6.
  for (Key key : {Key{1, Qt::Key_Escape}, Key{28, Qt::Key_Return}, Key{57, Qt::Key_Space}, Key{15, Qt::Key_Tab},
                  Key{15, Qt::Key_Backtab, Qt::ShiftModifier}})
    Tap(form, key);
  EXPECT_TRUE(host_.isOpen());
  EXPECT_EQ(host_.FormResult(), 2);
  EXPECT_EQ(form->focusWidget(), form->focusHolder());
  EXPECT_EQ(QApplication::focusWidget(), form->focusHolder());
  // A, Esc, both Enters, Space, Tab: no button was pressed by a key.
  EXPECT_EQ(form->pressedKeyCount(), 6);
}

// Esc's first press is a key of the test; only a new press once it has counted leaves the
// window, cancelled. A held Esc, a press reported twice before its release, and the first Esc
// after a Refresh brought its key back all count as one press of the key, never as the way out.
TEST_F(KeyboardWindow, EscLeavesOnlyOnceItHasCounted) {
  // Each case is a sequence of these steps sent to a freshly opened window; kEveryOtherKey taps
  // every other key so that Esc is the last one left.
  enum Step { kPress, kRepeat, kRelease, kRefresh, kEveryOtherKey };
  struct Case {
    const char* label;
    std::vector<Step> steps;
    bool open;
    int32_t verdict;
    // counted is only checked when the window stays open; the 0s in the closing cases are never
    // compared.
    int32_t counted;   // keys counted when the window stays
  } cases[] = {
      {"pressed once", {kPress, kRelease}, true, kFormCancelled, 1},
      {"pressed again", {kPress, kRelease, kPress}, false, kFormCancelled, 0},
      {"held", {kPress, kRepeat, kRepeat, kRepeat, kRelease}, true, kFormCancelled, 1},
      {"reported twice before its release", {kPress, kPress, kRelease}, true, kFormCancelled, 1},
      {"after a Refresh", {kPress, kRelease, kRefresh, kPress, kRelease}, true, kFormCancelled, 1},
      {"after a Refresh, again", {kPress, kRelease, kRefresh, kPress, kRelease, kPress}, false, kFormCancelled, 0},
      {"the last key", {kEveryOtherKey, kPress}, false, kFormCompleted, 0},
  };
  const Key esc{1, Qt::Key_Escape};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    KeyboardForm* form = Open();
    ASSERT_NE(form, nullptr);
    for (Step step : c.steps) {
      switch (step) {
        case kPress: SendKey(form, QEvent::KeyPress, esc); break;
        case kRepeat:
          SendKey(form, QEvent::KeyRelease, esc, true);
          SendKey(form, QEvent::KeyPress, esc, true);
          break;
        case kRelease: SendKey(form, QEvent::KeyRelease, esc); break;
        case kRefresh: QTest::mouseClick(form->refreshButton(), Qt::LeftButton); break;
        case kEveryOtherKey:
          for (uint32_t key : EveryKey())
            if (key != esc.kernelKey) Tap(form, {key});
          break;
      }
    }
    EXPECT_EQ(host_.isOpen(), c.open);
    EXPECT_EQ(host_.FormResult(), c.verdict);
    // Only a window that is still open is closed here; Settle then runs before the next case opens
    // a new one.
    if (c.open) {
      EXPECT_EQ(form->pressedKeyCount(), c.counted);
      form->close();
    }
    Settle();
  }
}

TEST_F(KeyboardWindow, KeysNotOnThePictureChangeNothing) {
  KeyboardForm* form = Open();
  // None of these five kernel keys has a button: nothing counts and all 101 buttons stay visible.
  for (uint32_t key : {125u, 126u, 127u, 86u, 240u}) Tap(form, {key});
  EXPECT_EQ(form->pressedKeyCount(), 0);
  EXPECT_EQ(VisibleKeys(form), 101);
}

TEST_F(KeyboardWindow, WithNumLockOffAPadKeyHidesTheNavigationKey) {
  KeyboardForm* form = Open();
  // The same kernel key 71 hides Home (36) when it arrives as Qt::Key_Home and pad 7 (103) when it
  // arrives as Qt::Key_7.
  Tap(form, {71, Qt::Key_Home, Qt::KeypadModifier});
  EXPECT_EQ(HiddenTags(form), std::vector<QString>{"36"});
  Tap(form, {71, Qt::Key_7, Qt::KeypadModifier});
  EXPECT_EQ(HiddenTags(form), (std::vector<QString>{"36", "103"}));
}

TEST_F(KeyboardWindow, KeysWithoutAKeyCodeCountByWhatTheyType) {
  KeyboardForm* form = Open();
  // QTest::keyClick sends no kernel key code, so the form falls back on the Qt key: Q gives 81.
  QTest::keyClick(form, Qt::Key_Q);
  EXPECT_EQ(HiddenTags(form), std::vector<QString>{"81"});
}

TEST_F(KeyboardWindow, ClickingAKeyButtonNeitherHidesNorCounts) {
  KeyboardForm* form = Open();
  // Button 40 is simply one of the 101; a mouse click leaves it shown and puts the keyboard back
  // on the focus holder.
  QPushButton* key = form->keyButtons()[40];
  QTest::mouseClick(key, Qt::LeftButton);
  EXPECT_FALSE(key->isHidden());
  EXPECT_EQ(form->pressedKeyCount(), 0);
  EXPECT_EQ(QApplication::focusWidget(), form->focusHolder());
}

TEST_F(KeyboardWindow, RefreshBringsEveryKeyBackAndKeepsTheVerdict) {
  KeyboardForm* form = Open();
  // Three presses count as 4, because 28 hides both Enter buttons.
  for (uint32_t key : {2u, 3u, 28u}) Tap(form, {key});
  ASSERT_EQ(form->pressedKeyCount(), 4);
  QTest::mouseClick(form->refreshButton(), Qt::LeftButton);
  EXPECT_EQ(VisibleKeys(form), 101);
  EXPECT_EQ(form->pressedKeyCount(), 0);
  EXPECT_EQ(form->progressBar()->value(), 0);
  EXPECT_EQ(host_.FormResult(), 2);
  EXPECT_TRUE(host_.isOpen());
  EXPECT_EQ(QApplication::focusWidget(), form->focusHolder());
  // The same keys count again.
  Tap(form, {2});
  EXPECT_EQ(form->pressedKeyCount(), 1);
}

TEST_F(KeyboardWindow, AbortAndTheCloseBoxLeaveItCancelled) {
  // Both ways out leave the verdict at 2, even after a key has counted.
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Abort");
    KeyboardForm* form = Open();
    Tap(form, {30});
    if (closeBox) {
      form->close();
    } else {
      QTest::mouseClick(form->abortButton(), Qt::LeftButton);
    }
    EXPECT_FALSE(host_.isOpen());
    EXPECT_EQ(host_.FormResult(), 2);
    Settle();
  }
}

TEST_F(KeyboardWindow, EveryLoadStartsAfreshWhateverTheLastVerdict) {
  KeyboardForm* form = Open();
  for (uint32_t key : EveryKey()) Tap(form, {key});
  // The first window has completed, so the verdict is 1 before the second load resets it to 2.
  ASSERT_EQ(host_.FormResult(), 1);
  Settle();
  form = Open();
  EXPECT_EQ(host_.FormResult(), 2);
  EXPECT_EQ(VisibleKeys(form), 101);
  EXPECT_EQ(form->pressedKeyCount(), 0);
  // Keys count again in the new window.
  Tap(form, {30});
  EXPECT_EQ(form->pressedKeyCount(), 1);
}

TEST_F(KeyboardWindow, AShowOffTheWindowThreadMakesNoWindowAndStaysCancelled) {
  host_.FormResult(0);
  // Opening the host from a thread other than the window thread makes no window, yet the verdict
  // still goes from 0 to the cancelled 2.
  std::thread other([this] { host_.open(); });
  other.join();
  EXPECT_EQ(host_.form(), nullptr);
  EXPECT_FALSE(host_.isOpen());
  EXPECT_EQ(host_.FormResult(), 2);
}

}  // namespace
}  // namespace hvxtest::windows::testing
