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

// The answer a box gives when nobody can answer it: its first button.
MessageResult defaultAnswer(MessageButtons buttons);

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
  // An empty title shows the product name.
  virtual MessageResult messageBox(const std::string& title, const std::string& text, MessageIcon icon,
                                   MessageButtons buttons) = 0;
  virtual void showModal(IModalWindow& window) = 0;
};

// The process-wide user interface. Until one is installed it is a headless one: a message box
// is written to standard error and answered with its first button; a modal window is opened
// and waited for through the message pump. setUi(nullptr) returns to that default. Exported, so that a program and the
// libraries it loads share the one installed.
HVX_EXPORT IUi& ui();
HVX_EXPORT void setUi(IUi* replacement);

// The product name, the title of a box that was given none.
inline constexpr const char* kProductName = "Halvex";

}  // namespace hvx::platform
