#pragma once
#include "platform/message_pump.h"

namespace hvx::platform::qt {

// The Qt event loop as the message pump. processEvents handles what is pending; wait runs a
// nested event loop until a steady-clock deadline, so timers and clicks keep working and the
// processor is not spun; waitHoldingInput runs the same loop with the user's input left queued.
// Without a QCoreApplication, both simply sleep.
class QtMessagePump final : public IMessagePump {
 public:
  void processEvents() override;
  void wait(int32_t milliseconds) override;
  void waitHoldingInput(int32_t milliseconds) override;
};

}  // namespace hvx::platform::qt
