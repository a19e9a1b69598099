#pragma once
// A notice a screen reader speaks unasked, wherever the user's focus is: a turn of the program
// that a sighted user sees happen (a run that starts, pauses, resumes or ends) and that no control
// the user is on would tell. The toolkit has no call that has a reader speak a text; a reader does
// speak a notification that is shown, so the notice is one: an item of the window with the role of
// a notification, named by its text, shown anew for every text told. It takes no room and no
// focus, and shows nothing on the screen; a reader's review of the window finds the last text told.
// A notice is meant for a few turns a minute, never for a change that comes with every line.
#include <QString>
#include <QWidget>

namespace hvx::platform::qt {

class ReaderNotice : public QWidget {
  Q_OBJECT
 public:
  explicit ReaderNotice(QWidget* window);

  // Has `text` told now: shown anew, so that a reader hears it once. A window not shown yet tells
  // nothing (no reader knows it).
  void tell(const QString& text);
  const QString& text() const { return text_; }

 private:
  QString text_;
};

}  // namespace hvx::platform::qt
