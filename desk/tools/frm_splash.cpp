/*
 * Shows the product picture as a splash screen, with a version label from makeVersionLabel.
 */
#include "desk/tools/frm_splash.h"

#include <QLabel>

#include "desk/tools/product.h"

namespace hvx::desk {

frmSplash::frmSplash() : QSplashScreen(productPicture()) {
  setObjectName(QStringLiteral("frmSplash"));
  lblVersion_ = makeVersionLabel(this, 3840, 4155);
}

}  // namespace hvx::desk
