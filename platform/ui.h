#pragma once
#include "runtime/export.h"
#include <cstdint>
#include <string>

namespace hvx::platform {

// Message-box styles and answers keep the numbers the callers pass around.
enum class MessageButtons : int32_t {
  kOk = 0,
  kOkCancel = 1,
  kAbortRetryIgnore = 2,
  kYesNoCancel = 3,
  kYesNo = 4,
  kRetryCancel = 5,
};

enum class MessageIcon : int32_t {
  kNone = 0,
  kCritical = 16,
  kQuestion = 32,
  kExclamation = 48,
  kInformation = 64,
};

enum class MessageResult : int32_t {
  kOk = 1,
  kCancel = 2,
  kAbort = 3,
  kRetry = 4,
  kIgnore = 5,
  kYes = 6,
  kNo = 7,
};

// What a question's Yes does. A Yes that removes, deletes, empties, replaces or overwrites
// something cannot be taken back, so a stray Return must not give it.
enum class YesDoes : int32_t {
  kGoOn = 0,
  kRemove = 1,
};

// The answer a box opens on, the one Return gives and the one a box nobody can answer gets: its
// first button, but No where Yes removes.
MessageResult defaultAnswer(MessageButtons buttons, YesDoes yes = YesDoes::kGoOn);

// One message box as the user interface shows it. An empty title shows the product name.
struct MessageBoxRequest {
  std::string title;
  std::string text;
  MessageIcon icon = MessageIcon::kNone;
  MessageButtons buttons = MessageButtons::kOk;
  MessageResult opensOn = MessageResult::kOk;   // the button that has the keyboard at first
};

// A window that runs by itself once opened (a keyboard or mouse test window, a dialog). The
// user interface shows it modally: open() shows it, and it counts as shown while isOpen().
class IModalWindow {
 public:
  virtual ~IModalWindow() = default;
  virtual void open() = 0;
  virtual bool isOpen() const = 0;
};

// Message boxes and modal windows. Both calls return only once the user is done, pumping
// the event loop meanwhile.
class IUi {
 public:
  virtual ~IUi() = default;
  // Asks, and says what its Yes does: the box opens on defaultAnswer(buttons, yes). The default
  // is decided here, for every box of every program, never by the one who asks.
  MessageResult messageBox(const std::string& title, const std::string& text, MessageIcon icon, MessageButtons buttons,
                           YesDoes yes = YesDoes::kGoOn) {
    return showMessageBox({title, text, icon, buttons, defaultAnswer(buttons, yes)});
  }
  virtual void showModal(IModalWindow& window) = 0;

 protected:
  // Shows the box with the keyboard on `box.opensOn` and returns the answer.
  virtual MessageResult showMessageBox(const MessageBoxRequest& box) = 0;
};

// The process-wide user interface. Until one is installed it is a headless one: a message box
// is written to standard error and answered with the button it opens on; a modal window is opened
// and waited for through the message pump. setUi(nullptr) returns to that default. Exported, so that a program and the
// libraries it loads share the one installed.
HVX_EXPORT IUi& ui();
HVX_EXPORT void setUi(IUi* replacement);

// The product name, the title of a box that was given none.
inline constexpr const char* kProductName = "Halvex";

}  // namespace hvx::platform
