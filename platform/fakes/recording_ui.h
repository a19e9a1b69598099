#pragma once
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui.h"

namespace hvx::platform::fakes {

using MessageBoxCall = MessageBoxRequest;

// A user interface for tests: records every message box and answers with the scripted
// answers in turn, then with the button the box opens on (as Return answers); a modal window
// is opened and the scripted user runs against it, then the call returns.
class RecordingUi : public IUi {
 public:
  void answerNext(MessageResult answer) { answers_.push_back(answer); }
  // What "the user" does with a window shown modally (for example complete or cancel it).
  void onShowModal(std::function<void(IModalWindow&)> user) { user_ = std::move(user); }

  void showModal(IModalWindow& window) override {
    ++modalShows_;
    window.open();
    if (user_) user_(window);
    if (window.isOpen()) ++leftOpen_;
  }

  const std::vector<MessageBoxCall>& messageBoxes() const { return boxes_; }
  int modalShows() const { return modalShows_; }
  // Modal windows still open when the scripted user was done (a test's fault, usually).
  int leftOpen() const { return leftOpen_; }

 protected:
  MessageResult showMessageBox(const MessageBoxRequest& box) override {
    boxes_.push_back(box);
    if (answers_.empty()) return box.opensOn;
    const MessageResult answer = answers_.front();
    answers_.pop_front();
    return answer;
  }

 private:
  std::deque<MessageResult> answers_;
  std::function<void(IModalWindow&)> user_;
  std::vector<MessageBoxCall> boxes_;
  int modalShows_ = 0;
  int leftOpen_ = 0;
};

class ScopedUi {
 public:
  explicit ScopedUi(IUi& ui) { setUi(&ui); }
  ~ScopedUi() { setUi(nullptr); }
  ScopedUi(const ScopedUi&) = delete;
  ScopedUi& operator=(const ScopedUi&) = delete;
};

}  // namespace hvx::platform::fakes
