#pragma once
// Whether a screen reader runs on the desktop now, and word when that changes. What follows a
// reader (the pages' reading keys) asks the program's one watch; tests put a fake in its place.
#include <QObject>

namespace hvx::platform::qt {

class ScreenReaderWatch : public QObject {
  Q_OBJECT
 public:
  explicit ScreenReaderWatch(QObject* parent = nullptr) : QObject(parent) {}
  bool readerRuns() const { return runs_; }

 signals:
  // A reader came (true) or went (false).
  void readerChanged(bool runs);

 protected:
  // Says a change once; the same answer again says nothing.
  void setReaderRuns(bool runs) {
    if (runs == runs_) return;
    runs_ = runs;
    emit readerChanged(runs);
  }

 private:
  bool runs_ = false;
};

// The watch the program follows: the one a test installed, or else the desktop's
// (desktop_screen_reader_watch.h), made at the first call once the application object exists and
// gone with it.
ScreenReaderWatch& screenReaderWatch();
// Puts `watch` in place of the desktop's for what is made afterwards; nullptr gives the desktop's
// back. The caller keeps `watch` alive while it is installed.
void setScreenReaderWatch(ScreenReaderWatch* watch);

}  // namespace hvx::platform::qt
