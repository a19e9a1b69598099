/*
 * Shared helpers: message boxes through platform::ui(), a short pause driven by the runtime clock,
 * and the splitting of mail recipient lists. The two boxes that take a title apply the same title
 * rule to the caller's variable, and both return true whatever the user does.
 */
#include "desk/main/bas_tools.h"

#include <chrono>

#include "platform/message_pump.h"
#include "platform/ui.h"
#include "runtime/clock.h"
#include "runtime/date_format.h"

namespace hvx::desk {
namespace {
// The string is changed in place, so after the box the caller's title also reads kProductWord.
void applyTitleRule(std::string& title) {
  if (title.empty() || title == "Error") title = kProductWord;
}
}  // namespace

std::string errorMessageText(const std::string& module, const std::string& procedure, const std::string& message,
                             int32_t number) {
  // For module Main, procedure Load, message x and number 5 this gives "[Main-Load] Error no:
  // 5(x)".
  return "[" + module + "-" + procedure + "] Error no: " + std::to_string(number) + "(" + message + ")";
}

bool ShowErrorMessage(std::string& title, const std::string& module, const std::string& procedure,
                      const std::string& message, int32_t number) {
  applyTitleRule(title);
  platform::ui().messageBox(title, errorMessageText(module, procedure, message, number),
                            platform::MessageIcon::kExclamation, platform::MessageButtons::kOk);
  return true;
}

bool ShowWarning(std::string& title, const std::string& message) {
  applyTitleRule(title);
  platform::ui().messageBox(title, message, platform::MessageIcon::kExclamation, platform::MessageButtons::kOk);
  return true;
}

void ShowPlainMessage(const std::string& text) {
  platform::ui().messageBox(kProductWord, text, platform::MessageIcon::kNone, platform::MessageButtons::kOk);
}

void WaitOneSecond() {
  const DateTime start = clock().now();
  // A clock that stands still (or a fake one) must not hold the start-up: give up after two
  // seconds of steady time.
  const auto limit = clock().steadyNow() + std::chrono::seconds(2);
  while (clock().now() == start && clock().steadyNow() < limit) platform::messagePump().wait(20);
}

namespace {
std::string trim(const std::string& text) {
  // Only spaces and tabs count as blank; an all-blank list gives an empty string and so adds no
  // recipients.
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}
}  // namespace

std::vector<MailRecipient> SplitMailRecipients(const std::string& to, const std::string& cc, const std::string& bcc) {
  std::vector<MailRecipient> recipients;
  const std::string* lists[] = {&to, &cc, &bcc};
  // type is both the index into lists (type - 1) and the kind stored with each recipient.
  for (int32_t type = 1; type <= 3; ++type) {
    std::string rest = trim(*lists[type - 1]);
    // Empty parts between semicolons are kept, but a trailing semicolon adds nothing: "a;;b" gives
    // "a", "" and "b", while "a;" gives only "a".
    while (!rest.empty()) {
      const auto cut = rest.find(';');
      recipients.push_back({rest.substr(0, cut), type});
      rest = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
    }
  }
  return recipients;
}

}  // namespace hvx::desk
