#pragma once
#include "runtime/export.h"
#include <cstdint>

namespace hvx::platform {

// The one thread's message loop, as long operations see it: they pump between steps so the
// window stays alive and pause, resume and abort requests reach them.
class IMessagePump {
 public:
  virtual ~IMessagePump() = default;
  // Handle the events that are pending now, once, and return.
  virtual void processEvents() = 0;
  // Let about `milliseconds` pass while events keep being handled; returns at once for 0 or
  // less. Never spins the processor.
  virtual void wait(int32_t milliseconds) = 0;
  // As wait, but the user's input (keys, clicks, a close request from the window system) stays
  // queued until a later pump; timers, repaints and posted calls are handled. For a wait inside
  // a handler of the user's input, where what a key or click does (close the window, Exit, the
  // same button again) would pull the handler's window from under it. A pump that cannot tell
  // input apart just lets the time pass, handling nothing.
  virtual void waitHoldingInput(int32_t milliseconds);
};

// The process-wide pump. Until one is installed it is a pump without a window system: no
// events to handle, and wait() sleeps. setMessagePump(nullptr) returns to that default. Exported, so that a program and the
// libraries it loads share the one installed.
HVX_EXPORT IMessagePump& messagePump();
HVX_EXPORT void setMessagePump(IMessagePump* replacement);

}  // namespace hvx::platform
