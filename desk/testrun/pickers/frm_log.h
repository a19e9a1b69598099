#pragma once
// The log viewer: a log shown as read-only monospaced text (the session log from the Tests
// menu, a batch log from the batch window). Set LogFile or LogString, then show it modally.
#include <QDialog>
#include <string>

class QPlainTextEdit;

namespace hvx::desk {

class frmLog : public QDialog {
  Q_OBJECT
 public:
  explicit frmLog(QWidget* parent = nullptr);

  std::string LogFile;     // a file to show; may be empty
  std::string LogString;   // the text shown when LogFile is empty

  // What the window shows once it has loaded: the file's lines, each followed by CR LF, or
  // LogString; empty when the file cannot be read.
  void Form_Load();
  QPlainTextEdit* txtLog() const { return txtLog_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPlainTextEdit* txtLog_ = nullptr;
  bool loaded_ = false;
};

// Reads a whole file; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& text);

// Why the log at `path` cannot be shown ("Cannot open the log file <path>: <reason>."), or ""
// when it is a regular file this user can read. Looked at before it is opened, so a FIFO or a
// device under a log's name is named in the warning instead of being read.
std::string LogOpenProblem(const std::string& path);

}  // namespace hvx::desk
