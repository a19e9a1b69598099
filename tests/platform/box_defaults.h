#pragma once
// The button each kind of box opens on, by what its Yes does: the answer Return gives. The seam's
// default and the real boxes are both checked against this one table.
#include "platform/ui.h"

namespace hvx::testsupport {

struct BoxDefault {
  platform::MessageButtons buttons;
  platform::YesDoes yes;
  platform::MessageResult opensOn;
};

// A box opens on its first button, but a question whose Yes removes opens on No; a removing
// question without Yes and No has nothing else to open on than its first button.
using platform::MessageButtons;
using platform::MessageResult;
using platform::YesDoes;

inline constexpr BoxDefault kBoxDefaults[] = {
    {MessageButtons::kOk, YesDoes::kGoOn, MessageResult::kOk},
    {MessageButtons::kOkCancel, YesDoes::kGoOn, MessageResult::kOk},
    {MessageButtons::kAbortRetryIgnore, YesDoes::kGoOn, MessageResult::kAbort},
    {MessageButtons::kYesNoCancel, YesDoes::kGoOn, MessageResult::kYes},
    {MessageButtons::kYesNo, YesDoes::kGoOn, MessageResult::kYes},
    {MessageButtons::kRetryCancel, YesDoes::kGoOn, MessageResult::kRetry},
    {MessageButtons::kYesNo, YesDoes::kRemove, MessageResult::kNo},
    {MessageButtons::kYesNoCancel, YesDoes::kRemove, MessageResult::kNo},
    {MessageButtons::kOkCancel, YesDoes::kRemove, MessageResult::kOk},
};

}  // namespace hvx::testsupport
