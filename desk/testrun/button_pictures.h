#pragma once
// Pictures of the test window's image buttons. Those that change at run time come from the
// program folder's ButtonsImage; a picture that is not there is drawn instead, so a missing
// file never leaves a button blank.
#include <QPixmap>
#include <QString>
#include <string>

namespace hvx::desk {

// programFolder + "/ButtonsImage/" + fileName, or a drawn face reading faceText.
QPixmap buttonPicture(const std::string& programFolder, const QString& fileName, const QString& faceText);

// A drawn face reading faceText (the Abort button's first picture has no file).
QPixmap drawnButtonPicture(const QString& faceText);

}  // namespace hvx::desk
