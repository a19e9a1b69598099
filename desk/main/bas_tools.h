#pragma once
// Helpers every window of the program uses: its message boxes, the short wait of the splash,
// and the splitting of mail recipient lists.
#include <cstdint>
#include <string>
#include <vector>

namespace hvx::desk {

// The product word that replaces an empty or "Error" title.
inline constexpr const char* kProductWord = "Halvex";

// Warning box "[module-procedure] Error no: <number>(<message>)". A title that is "Error" or
// empty becomes "Halvex", also in the caller's variable. Returns True.
bool ShowErrorMessage(std::string& title, const std::string& module, const std::string& procedure,
                      const std::string& message, int32_t number);
// Warning box with the message; the same title rule. Returns True.
bool ShowWarning(std::string& title, const std::string& message);
// Plain box: OK only, no icon, the application's title.
void ShowPlainMessage(const std::string& text);

// The text of ShowErrorMessage's box.
std::string errorMessageText(const std::string& module, const std::string& procedure,
                             const std::string& message, int32_t number);

// Pumps the message loop until the clock's second changes: at most about one second.
void WaitOneSecond();

// One recipient of a mail message: its name and kind (1 To, 2 Cc, 3 Bcc).
struct MailRecipient {
  std::string name;
  int32_t type = 1;
  bool operator==(const MailRecipient&) const = default;
};
// The recipients of the three lists in order: each list is trimmed, then cut at every ";";
// the parts themselves are not trimmed ("a; b" gives "a" and " b"); an empty rest ends a list.
std::vector<MailRecipient> SplitMailRecipients(const std::string& to, const std::string& cc, const std::string& bcc);

}  // namespace hvx::desk
