/*
 * Gives the test window's image buttons their pictures. buttonPicture loads fileName from the
 * ButtonsImage folder under programFolder; when programFolder is empty or the load fails, it falls
 * back to drawnButtonPicture. That draws a 96×28 rounded face, shaded top to bottom, with faceText
 * in bold and centred.
 */
#include "desk/testrun/button_pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

#include "platform/paths.h"

namespace hvx::desk {

QPixmap drawnButtonPicture(const QString& faceText) {
  QPixmap picture(96, 28);
  picture.fill(QColor(236, 233, 214));
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient face(0, 0, 0, 28);
  face.setColorAt(0, QColor(252, 252, 248));
  face.setColorAt(1, QColor(214, 210, 190));
  p.setPen(QColor(120, 118, 100));
  p.setBrush(face);
  // The half-pixel offset and 95×27 size keep the antialiased outline inside the 96×28 picture.
  p.drawRoundedRect(QRectF(0.5, 0.5, 95, 27), 4, 4);
  QFont font;
  font.setPixelSize(12);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(30, 30, 30));
  p.drawText(QRectF(0, 0, 96, 28), Qt::AlignCenter, faceText);
  return picture;
}

QPixmap buttonPicture(const std::string& programFolder, const QString& fileName, const QString& faceText) {
  const std::string path = platform::joinPath(platform::joinPath(programFolder, "ButtonsImage"), fileName.toStdString());
  QPixmap picture;
  if (!programFolder.empty() && picture.load(QString::fromStdString(path))) return picture;
  return drawnButtonPicture(faceText);
}

}  // namespace hvx::desk
