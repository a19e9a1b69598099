#include "desk/testrun/pickers/frm_log.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>

#include "desk/testrun/pickers/picker_style.h"
#include "platform/regular_file.h"
#include "testlib/windows/keyboard_button.h"

namespace hvx::desk {

LogReading ReadLog(const std::string& path) {
  LogReading reading;
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(path, error);
  reading.path = error || path.empty() ? path : whole.string();
  platform::RegularFileFailure failure;
  std::optional<std::string> content = platform::readRegularFile(reading.path, kMaxShownLogBytes + 1, &failure);
  if (!content) {
    reading.problem = failure.kind == platform::RegularFileFailure::Kind::kCannotRead
                          ? "Cannot read the log file " + reading.path + " (" + std::strerror(failure.error) + ")."
                          : "Cannot open the log file " + reading.path + ": " + platform::regularFileProblem("it", failure) + ".";
    return reading;
  }
  if (content->size() > kMaxShownLogBytes) {
    // Cut at the last line's end within the bound, so no line (or character) is shown in part.
    reading.cut = true;
    content->resize(kMaxShownLogBytes);
    if (const size_t end = content->rfind('\n'); end != std::string::npos) content->resize(end + 1);
  }
  reading.text = std::move(*content);
  return reading;
}

std::string LogViewText(const LogReading& reading, bool byLines) {
  std::string shown;
  if (byLines) {
    std::istringstream lines(reading.text);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      shown += line + "\r\n";
    }
  } else {
    shown = reading.text;
  }
  return shown;
}

std::string LogCutNotice(const LogReading& reading) {
  if (!reading.cut) return {};
  return "Only the first " + std::to_string(kMaxShownLogBytes >> 20) + " MiB of the log file " + reading.path +
         " are shown: the file is longer.";
}

frmLog::frmLog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmLog"));
  setWindowTitle(QStringLiteral("Log"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  txtLog_ = new QPlainTextEdit(this);
  txtLog_->setObjectName(QStringLiteral("txtLog"));
  txtLog_->setReadOnly(true);   // scrolled, selected and copied, never edited
  // A caret the keys move, so the text is read and selected from the keyboard as by the mouse.
  txtLog_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  txtLog_->setTabChangesFocus(true);   // Tab leaves the text for Close
  txtLog_->setAccessibleName(QStringLiteral("Log"));   // no label: named by what it holds
  txtLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtLog_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; }").arg(kPickerBoxColour));
  // A fixed-width font keeps the session log's columns aligned.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setFamilies({QStringLiteral("Courier New"), font.family()});
  font.setPointSizeF(9.75);
  txtLog_->setFont(font);
  // Above the text and wrapped: a notice at the end of a long log, or past its right edge, is
  // never seen.
  lblCut_ = new QLabel(this);
  lblCut_->setObjectName(QStringLiteral("lblCut"));
  lblCut_->setWordWrap(true);
  lblCut_->setTextFormat(Qt::PlainText);
  lblCut_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblCut_->setStyleSheet(QStringLiteral("QLabel { color: #8b1a1a; font-weight: bold; }"));
  lblCut_->hide();
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("imgClose"));
  hvxtest::windows::makeKeyboardButton(close, close->text());
  close->setDefault(true);   // Return in the text closes, as Escape does
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblCut_);
  layout->addWidget(txtLog_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(close);
  layout->addLayout(row);
  setFixedSize(twipsToPixels(9825), twipsToPixels(6330));
}

void frmLog::Form_Load() {
  loaded_ = true;
  if (!LogFile.empty()) {
    const LogReading reading = ReadLog(LogFile);
    LogString = reading.problem.empty() ? LogViewText(reading, true) : reading.problem;
    CutNotice = LogCutNotice(reading);
  }
  lblCut_->setText(QString::fromStdString(CutNotice));
  lblCut_->setVisible(!CutNotice.empty());
  txtLog_->setPlainText(QString::fromStdString(LogString));
}

void frmLog::showEvent(QShowEvent* event) {
  if (!loaded_) Form_Load();
  QDialog::showEvent(event);
}

}  // namespace hvx::desk
