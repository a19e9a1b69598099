#include "desk/testrun/pickers/frm_log.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <fcntl.h>
#include <fstream>
#include <sstream>

#include "desk/testrun/pickers/picker_style.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"

namespace hvx::desk {

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  return true;
}

std::string LogOpenProblem(const std::string& path) {
  platform::RegularFileFailure failure;
  const platform::UniqueFd readable(platform::openRegularFile(path, O_RDONLY, &failure));
  if (readable.get() >= 0) return "";
  return "Cannot open the log file " + path + ": " + platform::regularFileProblem("it", failure) + ".";
}

frmLog::frmLog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmLog"));
  setWindowTitle(QStringLiteral("Log"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  txtLog_ = new QPlainTextEdit(this);
  txtLog_->setObjectName(QStringLiteral("txtLog"));
  txtLog_->setReadOnly(true);   // scrolled, selected and copied, never edited
  txtLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtLog_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; }").arg(kPickerBoxColour));
  // A fixed-width font keeps the session log's columns aligned.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setFamilies({QStringLiteral("Courier New"), font.family()});
  font.setPointSizeF(9.75);
  txtLog_->setFont(font);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("imgClose"));
  close->setFocusPolicy(Qt::NoFocus);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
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
    std::string content;
    LogString.clear();
    if (!ReadWholeFile(LogFile, content)) {
      txtLog_->clear();   // a missing file opens an empty viewer, without a message
      return;
    }
    // Line by line, each line followed by CR LF.
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      LogString += line + "\r\n";
    }
  }
  txtLog_->setPlainText(QString::fromStdString(LogString));
}

void frmLog::showEvent(QShowEvent* event) {
  if (!loaded_) Form_Load();
  QDialog::showEvent(event);
}

}  // namespace hvx::desk
