#pragma once
// What a keyboard user of the main window can reach: a control that others cover is no Tab stop
// while covered.
#include <QObject>
#include <QPointer>

class QWidget;

namespace hvx::desk {

// Whether the visible siblings stacked above `widget` hide every part of it.
bool coveredBySiblingsAbove(const QWidget* widget);

// Keeps a control out of the Tab chain, and the focus off it, while its siblings cover it: a
// sighted user would lose the focus where nothing shows it. When the layout shows the control
// again it is a Tab stop again. A focus that reaches it while covered (set by the program, or
// asked for by a screen reader) goes on to the next Tab stop.
class CoveredControlGuard : public QObject {
 public:
  CoveredControlGuard(QWidget* control, Qt::FocusPolicy shownPolicy);
  // Called after every layout of the control's parent.
  void update();
  bool covered() const { return covered_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void passFocusOn();

  QPointer<QWidget> control_;
  Qt::FocusPolicy shownPolicy_;
  bool covered_ = false;
};

}  // namespace hvx::desk
