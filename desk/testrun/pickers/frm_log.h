#pragma once
// The log viewer: a log shown as read-only monospaced text (the session log from the Tests
// menu, a batch log from the batch window). Set LogFile or LogString, then show it modally.
#include <QDialog>
#include <cstddef>
#include <string>

class QLabel;
class QPlainTextEdit;

namespace hvx::desk {

class frmLog : public QDialog {
  Q_OBJECT
 public:
  explicit frmLog(QWidget* parent = nullptr);

  std::string LogFile;     // a file to show; may be empty
  std::string LogString;   // the text shown when LogFile is empty
  std::string CutNotice;   // shown above the text, where it is seen without scrolling; "" none

  // What the window shows once it has loaded: the file's lines, each followed by CR LF (read
  // by ReadLog), or LogString; why the file cannot be shown when it cannot. The notice that a
  // file was cut (LogCutNotice) stands above the text, wrapped to the window's width.
  void Form_Load();
  QPlainTextEdit* txtLog() const { return txtLog_; }
  QLabel* lblCut() const { return lblCut_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* lblCut_ = nullptr;
  QPlainTextEdit* txtLog_ = nullptr;
  bool loaded_ = false;
};

// The most of a log a viewer reads: far beyond any real log (a session log gains a few lines
// per test run), so only a file that is no real log is cut, and the viewer says so.
inline constexpr size_t kMaxShownLogBytes = size_t{4} << 20;

// A log read for a viewer.
struct LogReading {
  std::string path;      // the log's whole path, as every message names it
  std::string problem;   // why it cannot be shown (the warning's text), "" when it was read
  std::string text;      // the start of the file, at most kMaxShownLogBytes, ending at a line's end when cut
  bool cut = false;      // the file holds more than `text`
};

// Reads the log at `path` (taken from the current folder when it is relative) for a viewer. It
// is looked at before it is opened, opened without waiting and only when it is a regular file,
// and read from the descriptor that was judged, so nothing put under its name meanwhile (a FIFO
// would hold the window for ever) is ever read. The problems: "Cannot open the log file <path>:
// <why>." and "Cannot read the log file <path> (<system text>)."
LogReading ReadLog(const std::string& path);

// What a viewer shows of a log that was read: its text (with `byLines`, each line followed by
// CR LF, as the viewer shows a LogFile).
std::string LogViewText(const LogReading& reading, bool byLines);
// The viewer's notice, naming the file, that only the start of a log is shown; "" when the log
// was read whole.
std::string LogCutNotice(const LogReading& reading);

}  // namespace hvx::desk
