#pragma once
// The system clipboard for the Copy commands: plain text only.
#include "desk/pages/commands/page_commands.h"

namespace hvx::desk {

class QtClipboard : public IClipboard {
 public:
  void clear() override;
  void setText(const std::string& text) override;
};

}  // namespace hvx::desk
