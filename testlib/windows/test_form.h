#pragma once
// The common frame of the keyboard and mouse test windows: a fixed-size dialog window whose
// verdict (FormResult) lives in a small record shared with the window that shows it, so the
// verdict is still there after the window has unloaded itself.
#include <QWidget>
#include <cstdint>
#include <memory>

#include "runtime/export.h"

namespace hvxtest::windows {

// What a test window reports: 1 completed, 2 cancelled.
struct FormState {
  int32_t FormResult = 0;
};

inline constexpr int32_t kFormCompleted = 1;
inline constexpr int32_t kFormCancelled = 2;

// Positions in the window layouts are in twips; the screen has 15 twips to a pixel.
constexpr int Px(int twips) { return (twips + 7) / 15; }

class HVX_EXPORT TestForm : public QWidget {
  Q_OBJECT
 public:
  // A window with the given caption and client area (twips), centred on its owner when shown.
  TestForm(std::shared_ptr<FormState> state, const QString& caption, int clientWidthTwips, int clientHeightTwips,
           QWidget* owner);

  int32_t FormResult() const { return state_->FormResult; }
  // Ends the window's life: hidden at once, destroyed once its own handlers have returned.
  void Unload();
  // Unloads with a verdict. Once the window has unloaded, nothing changes its verdict.
  void Finish(int32_t formResult);
  bool unloaded() const { return unloaded_; }

 protected:
  // Notes a verdict without unloading (yet).
  void SetFormResult(int32_t formResult) {
    if (!unloaded_) state_->FormResult = formResult;
  }
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  std::shared_ptr<FormState> state_;
  bool centred_ = false;
  bool unloaded_ = false;
};

}  // namespace hvxtest::windows
