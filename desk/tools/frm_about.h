#pragma once
// The About window: the product picture, the version and the legal notice.
#include <QDialog>

class QLabel;
class QPushButton;

namespace hvx::desk {

class frmAbout final : public QDialog {
  Q_OBJECT
 public:
  explicit frmAbout(QWidget* owner = nullptr);
  QLabel* lblVersion() const { return lblVersion_; }
  QPushButton* imgOK() const { return imgOK_; }

 private:
  QLabel* lblVersion_;
  QPushButton* imgOK_;
};

}  // namespace hvx::desk
