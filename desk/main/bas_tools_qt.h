#pragma once
// The helpers that need the window system: printer set-up, help, mail, window background and
// the common font pass.
#include <QBrush>
#include <QWidget>
#include <string>

class QPrinter;

namespace hvx::desk {

// The program's current printer (page printing and Printer Setup share it).
QPrinter& currentPrinter();

// Shows the printer set-up dialog over `form` for the current printer and applies the choice.
// True when the user confirmed, False when cancelled (nothing changes then).
bool ShowPrinterSetup(QWidget* form, int16_t flags);

// The help file shown for Help > Contents, Index and Search: the program folder's help page in
// the help window (desk/main/help_window.h), at its start, its index or its search entry.
// A missing file raises the run-time error 53 "File not found: <path>".
void ShowHelpContents(QWidget* owner, const std::string& helpFile);
void ShowHelpIndex(QWidget* owner, const std::string& helpFile);
void ShowHelpSearch(QWidget* owner, const std::string& helpFile);

// Composes a mail in the user's mail program (a mailto: address handed to the desktop).
// The recipients are split as SplitMailRecipients does. sendWithoutDialog cannot be honoured
// here: the mail program always shows the message. False with strError =
// "[CreateEmailMessage] Error: <number> - <description>" when no mail program takes it.
bool CreateEmailMessage(const std::string& to, const std::string& cc, const std::string& bcc,
                        const std::string& subject, const std::string& text, bool sendWithoutDialog,
                        std::string& strError);

// Background of a window class: mode 1 gives every widget of the control's own class (under
// the same top-level window, and later ones) the brush; mode 2 does this for the class of the
// control's first child toolbar; any other mode does nothing.
void SetWindowClassBrush(QWidget* control, const QBrush& brush, int32_t mode);

// The common font pass of the windows: gives the form and each of its controls the program's
// font; captions stay as designed (the program carries no string table).
void ApplyFormFontAndCaptions(QWidget* form);

}  // namespace hvx::desk
