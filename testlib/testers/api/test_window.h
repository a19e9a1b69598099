#pragma once
#include <cstdint>

#include "platform/ui.h"

namespace hvxtest {

// The library's interactive test windows.
enum class TestWindowKind { Keyboard, MouseMovement, MouseClicks, MouseDragDrop };

// A keyboard or mouse test window, shown modally through the user interface (open() shows
// it; it counts as shown while isOpen()). The window runs its whole test itself and leaves
// its verdict in FormResult: 1 completed, 2 cancelled.
class ITestWindow : public hvx::platform::IModalWindow {
 public:
  virtual int32_t FormResult() const = 0;
  virtual void FormResult(int32_t value) = 0;
};

}  // namespace hvxtest
