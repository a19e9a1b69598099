#pragma once
// The keyboard test window: a picture of a 101-key keyboard made of buttons. Each key the user
// presses once disappears from the picture; when the last one has gone the test is complete
// and the window closes itself (FormResult 1). Refresh brings every key back; Abort gives up
// (FormResult 2), and so does Esc pressed again once its own key has gone from the picture, the
// keyboard's way out that the window's text names.
//
// Linux has no query for a key's state at any moment, so the window follows the key events:
// a key counts at its first press; the presses a held key repeats, and a second press
// reported before its release, do not count again. The keyboard focus rests on a hidden focus
// holder that takes every key, so Esc, Enter, Space and Tab are keys of the test like any
// other: their press counts, and never clicks a button or moves the focus.
//
// A key that the desktop keeps for itself (often Print Screen, bound to a screenshot tool)
// never reaches any window; the user frees that shortcut, or aborts.
#include <QPushButton>
#include <memory>
#include <unordered_set>
#include <vector>

#include "runtime/export.h"
#include "testlib/windows/test_form.h"

class QKeyEvent;
class QLabel;
class QProgressBar;

namespace hvxtest::windows {

class KeyboardForm;

// cmdFocus: holds the keyboard focus and hands every key to the window.
class HVX_EXPORT FocusHolder : public QWidget {
  Q_OBJECT
 public:
  explicit FocusHolder(KeyboardForm& form, QWidget* parent);

 protected:
  bool event(QEvent* event) override;

 private:
  KeyboardForm& form_;
};

class HVX_EXPORT KeyboardForm : public TestForm {
  Q_OBJECT
 public:
  KeyboardForm(std::shared_ptr<FormState> state, QWidget* owner);

  // Form_KeyDown / key release, whichever widget received them.
  void KeyDown(const QKeyEvent& event);
  void KeyUp(const QKeyEvent& event);

  // cmdRefresh_Click and cmdCancel_Click.
  void Refresh();
  void Abort();

  const std::vector<QPushButton*>& keyButtons() const { return cmdKey_; }
  int32_t pressedKeyCount() const { return pressedKeyCount_; }
  QProgressBar* progressBar() const { return pbProgress_; }
  QPushButton* refreshButton() const { return cmdRefresh_; }
  QPushButton* abortButton() const { return cmdCancel_; }
  QWidget* focusHolder() const { return cmdFocus_; }
  QLabel* infoLabel() const { return lblInfo_; }

 protected:
  bool event(QEvent* event) override;

 private:
  // Hides every visible button of the key and counts it; completes the test when no key is left.
  void MarkPressed(int32_t code);
  // The key is on the picture and has counted (every button of it is hidden).
  bool Counted(int32_t code) const;
  uint64_t KeyOf(const QKeyEvent& event) const;

  std::vector<QPushButton*> cmdKey_;
  QLabel* lblInfo_ = nullptr;
  QProgressBar* pbProgress_ = nullptr;
  QPushButton* cmdRefresh_ = nullptr;
  QPushButton* cmdCancel_ = nullptr;
  FocusHolder* cmdFocus_ = nullptr;
  int32_t pressedKeyCount_ = 0;
  bool useScanCodes_ = true;
  // Keys down now, pressed while this window listened; a key counts only on its way down.
  std::unordered_set<uint64_t> down_;
};

}  // namespace hvxtest::windows
