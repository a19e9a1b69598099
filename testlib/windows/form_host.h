#pragma once
// One shared instance of a test window, as the engine shows it: open() loads a new window
// (the verdict starts as "cancelled"), and the window counts as shown while it is visible.
// The window unloads itself when its test is done or cancelled; the verdict stays here.
#include <QPointer>
#include <functional>
#include <memory>

#include "runtime/export.h"
#include "testlib/testers/api/test_window.h"
#include "testlib/windows/test_form.h"

namespace hvxtest::windows {

class HVX_EXPORT FormHost : public ITestWindow {
 public:
  // Builds a new window over the shared verdict, owned by the given window (may be null).
  using FormMaker = std::function<TestForm*(std::shared_ptr<FormState> state, QWidget* owner)>;

  explicit FormHost(FormMaker maker);
  ~FormHost() override;
  FormHost(const FormHost&) = delete;
  FormHost& operator=(const FormHost&) = delete;

  void open() override;
  bool isOpen() const override;
  int32_t FormResult() const override { return state_->FormResult; }
  void FormResult(int32_t value) override { state_->FormResult = value; }

  // The loaded window, null once it has unloaded.
  TestForm* form() const { return form_.data(); }

 private:
  FormMaker maker_;
  std::shared_ptr<FormState> state_ = std::make_shared<FormState>();
  QPointer<TestForm> form_;
};

}  // namespace hvxtest::windows
