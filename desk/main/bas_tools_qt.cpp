/*
 * Window-system helpers. One lazily created printer is shared by Printer Setup and page printing.
 * Help pages open in the help window as local file URLs with an optional fragment. Mail goes to
 * the desktop as a mailto URL built from SplitMailRecipients. Backgrounds are set through palettes
 * by class name, and the application font is pushed onto a form and its descendants.
 */
#include "desk/main/bas_tools_qt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "desk/main/bas_tools.h"
#include "desk/main/help_window.h"
#include "runtime/error.h"

namespace hvx::desk {

QPrinter& currentPrinter() {
  // The printer is created on the first call and never deleted, so settings chosen in Printer
  // Setup stay on this one object for the rest of the process.
  static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
  return *printer;
}

bool ShowPrinterSetup(QWidget* form, int16_t /*flags*/) {
  QPrintDialog dialog(&currentPrinter(), form);
  dialog.setWindowTitle(QStringLiteral("Printer Setup"));
  return dialog.exec() == QDialog::Accepted;
}

namespace {

void showHelp(QWidget* owner, const std::string& helpFile, const QString& anchor) {
  const QFileInfo info(QString::fromStdString(helpFile));
  // isFile is false for a folder as well as for a missing name, so both raise the same run-time
  // error before the help window is used.
  if (!info.isFile()) throw RuntimeError(kErrFileNotFound, "File not found: " + helpFile);
  QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
  if (!anchor.isEmpty()) url.setFragment(anchor);
  ShowHelpWindow(owner, url);
}

}  // namespace

void ShowHelpContents(QWidget* owner, const std::string& helpFile) { showHelp(owner, helpFile, {}); }
void ShowHelpIndex(QWidget* owner, const std::string& helpFile) { showHelp(owner, helpFile, QStringLiteral("index")); }
void ShowHelpSearch(QWidget* owner, const std::string& helpFile) { showHelp(owner, helpFile, QStringLiteral("search")); }

bool CreateEmailMessage(const std::string& to, const std::string& cc, const std::string& bcc,
                        const std::string& subject, const std::string& text, bool /*sendWithoutDialog*/,
                        std::string& strError) {
  try {
    QStringList lists[3];
    // SplitMailRecipients yields kinds 1 to 3, which index lists 0 to 2 (To, Cc, Bcc).
    for (const MailRecipient& r : SplitMailRecipients(to, cc, bcc)) lists[r.type - 1] << QString::fromStdString(r.name);
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // To addresses form the path, and the other parts go into the query only when they are not
    // empty: to "a;b" with cc "c" gives mailto:a,b?cc=c.
    url.setPath(lists[0].join(QLatin1Char(',')));
    QUrlQuery query;
    if (!lists[1].isEmpty()) query.addQueryItem(QStringLiteral("cc"), lists[1].join(QLatin1Char(',')));
    if (!lists[2].isEmpty()) query.addQueryItem(QStringLiteral("bcc"), lists[2].join(QLatin1Char(',')));
    if (!subject.empty()) query.addQueryItem(QStringLiteral("subject"), QString::fromStdString(subject));
    if (!text.empty()) query.addQueryItem(QStringLiteral("body"), QString::fromStdString(text));
    url.setQuery(query);
    // Throwing here sends this failure through the same catch and the same text as any other
    // error.
    if (!QDesktopServices::openUrl(url)) throw RuntimeError(kErrFileNotFound, "File not found: mail program");
    return true;
  } catch (const std::exception& e) {
    const ErrorInfo info = errorInfoOf(e);
    strError = "[CreateEmailMessage] Error: " + std::to_string(info.number) + " - " + info.description;
    return false;
  }
}

namespace {
void applyBrush(QWidget* widget, const QBrush& brush) {
  QPalette palette = widget->palette();
  palette.setBrush(QPalette::Window, brush);
  widget->setPalette(palette);
  // Without auto-fill the widget does not paint its Window role, so the brush would not show.
  widget->setAutoFillBackground(true);
}

void applyToClass(QWidget* control, const QBrush& brush) {
  const char* className = control->metaObject()->className();
  QPalette palette = QApplication::palette(control);
  palette.setBrush(QPalette::Window, brush);
  // The class-wide palette reaches widgets of this class made later, and the loop below sets those
  // already in the same top-level window. Matching is by exact class name, so subclasses are left
  // out.
  QApplication::setPalette(palette, className);
  for (QWidget* widget : control->window()->findChildren<QWidget*>())
    if (qstrcmp(widget->metaObject()->className(), className) == 0) applyBrush(widget, brush);
}
}  // namespace

void SetWindowClassBrush(QWidget* control, const QBrush& brush, int32_t mode) {
  if (control == nullptr) return;
  if (mode == 1) {
    applyToClass(control, brush);
  } else if (mode == 2) {
    // findChild searches all descendants and returns one toolbar; if none is found, nothing
    // changes.
    if (QToolBar* toolbar = control->findChild<QToolBar*>()) applyToClass(toolbar, brush);
  }
}

void ApplyFormFontAndCaptions(QWidget* form) {
  if (form == nullptr) return;
  const QFont font = QApplication::font();
  form->setFont(font);
  for (QWidget* child : form->findChildren<QWidget*>()) child->setFont(font);
}

}  // namespace hvx::desk
