#pragma once
// The splash window: the product picture with the version, shown while the program starts.
#include <QSplashScreen>

class QLabel;

namespace hvx::desk {

class frmSplash final : public QSplashScreen {
  Q_OBJECT
 public:
  frmSplash();
  QLabel* lblVersion() const { return lblVersion_; }

 protected:
  // A click on the picture does nothing (the base class would hide the window).
  void mousePressEvent(QMouseEvent*) override {}

 private:
  QLabel* lblVersion_;
};

}  // namespace hvx::desk
