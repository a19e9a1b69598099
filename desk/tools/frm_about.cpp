#include "desk/tools/frm_about.h"

#include <QLabel>
#include <QPushButton>

#include "desk/tools/product.h"

namespace hvx::desk {

frmAbout::frmAbout(QWidget* owner) : QDialog(owner) {
  setUpFixedDialog(this, "frmAbout", QStringLiteral("About Halvex"), twips(6000), twips(6150));

  auto* picIcon = new QLabel(this);
  picIcon->setObjectName(QStringLiteral("picIcon"));
  picIcon->setGeometry(0, 0, twips(6000), twips(4500));
  picIcon->setPixmap(productPicture().scaled(picIcon->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  lblVersion_ = makeVersionLabel(picIcon, 3840, 4200);
  // A screen reader reads a dialog's labels of three words or more when it opens; the label shows
  // the two words "Version 3.5.3", so a reader is given the program's name with them.
  lblVersion_->setAccessibleName(QStringLiteral("Halvex ") + lblVersion_->text());

  auto* lblDisclaimer = new QLabel(this);
  lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
  lblDisclaimer->setGeometry(0, twips(4680), twips(5925), twips(765));
  lblDisclaimer->setFrameStyle(QFrame::Box | QFrame::Plain);
  lblDisclaimer->setWordWrap(true);
  lblDisclaimer->setStyleSheet(QStringLiteral("color: black;"));
  QFont small = lblDisclaimer->font();
  small.setPointSizeF(7.5);
  lblDisclaimer->setFont(small);
  lblDisclaimer->setText(QStringLiteral(
      "Warning: this program is protected by copyright law and international treaties. Unauthorized reproduction "
      "or distribution of it, or of any part of it, may result in severe civil and criminal penalties."));

  imgOK_ = new QPushButton(QStringLiteral("OK"), this);
  imgOK_->setObjectName(QStringLiteral("imgOK"));
  imgOK_->setGeometry(twips(2160), twips(5520), twips(1575), twips(420));
  connect(imgOK_, &QPushButton::clicked, this, &QDialog::accept);

  setWindowTitle(QStringLiteral("About Halvex Pro With Quorvane for Windows"));
}

}  // namespace hvx::desk
