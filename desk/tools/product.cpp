#include "desk/tools/product.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QWidget>
#include <QPainter>

namespace hvx::desk {

// The version label in the style both windows share: transparent, right-aligned, Verdana
// 9.75 pt bold.
QLabel* makeVersionLabel(QWidget* parent, int leftTwips, int topTwips) {
  auto* label = new QLabel(QString::fromStdString(versionText()), parent);
  label->setObjectName(QStringLiteral("lblVersion"));
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont font(QStringLiteral("Verdana"));
  font.setPointSizeF(9.75);
  font.setBold(true);
  label->setFont(font);
  label->setGeometry(twips(leftTwips), twips(topTwips), twips(2055), twips(255));
  return label;
}

QPixmap wizardPanelPicture() {
  QPixmap picture(twips(2055), twips(3855));
  picture.fill(QColor(236, 233, 214));
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRect(0, 0, picture.width(), 64), QColor(21, 55, 98));
  p.setPen(QPen(QColor(236, 233, 214), 4));
  p.drawEllipse(QPoint(28, 32), 16, 16);
  p.fillRect(QRect(24, 21, 8, 22), QColor(236, 233, 214));
  QFont title;
  title.setPixelSize(20);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(50, 0, picture.width() - 52, 64), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Halvex"));
  // A desktop computer: screen on its stand, keyboard, tower.
  p.setPen(QPen(QColor(21, 55, 98), 3));
  p.setBrush(QColor(200, 214, 232));
  p.drawRoundedRect(QRect(10, 96, 84, 60), 5, 5);
  p.drawRect(QRect(44, 156, 16, 10));
  p.drawRect(QRect(14, 176, 80, 14));
  p.drawRect(QRect(102, 100, 28, 90));
  p.drawLine(108, 116, 124, 116);
  return picture;
}

void setUpFixedDialog(QWidget* dialog, const char* objectName, const QString& caption, int width, int height,
                      const QColor& background) {
  dialog->setObjectName(QString::fromLatin1(objectName));
  dialog->setWindowTitle(caption);
  dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint);
  dialog->setFixedSize(width, height);
  dialog->setAutoFillBackground(true);
  QPalette palette = dialog->palette();
  palette.setColor(QPalette::Window, background);
  dialog->setPalette(palette);
}

std::string versionText(const ProductVersion& version) {
  return "Version " + std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
         std::to_string(version.revision);
}

QPixmap productPicture() {
  QPixmap picture(twips(5880), twips(4380));
  picture.fill(QColor(236, 233, 214));
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRect(0, 0, picture.width(), 86), QColor(21, 55, 98));
  // The logo: a ring around a bar, drawn rather than loaded, so no file can be missing.
  p.setPen(QPen(QColor(236, 233, 214), 5));
  p.drawEllipse(QPoint(44, 43), 24, 24);
  p.fillRect(QRect(38, 26, 12, 34), QColor(236, 233, 214));
  QFont title;
  title.setPixelSize(34);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(84, 0, picture.width() - 90, 86), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Halvex"));
  QFont text;
  text.setPixelSize(19);
  p.setFont(text);
  p.setPen(QColor(21, 55, 98));
  p.drawText(QRect(20, 104, picture.width() - 40, 30), Qt::AlignLeft, QString::fromLatin1(kProductTitle));
  text.setPixelSize(13);
  p.setFont(text);
  p.setPen(QColor(70, 70, 70));
  p.drawText(QRect(20, 138, picture.width() - 40, 24), Qt::AlignLeft, QStringLiteral("Hardware diagnostics"));
  // A desktop computer: screen, stand and case.
  p.setPen(QPen(QColor(21, 55, 98), 3));
  p.setBrush(QColor(200, 214, 232));
  p.drawRoundedRect(QRect(40, 178, 120, 76), 6, 6);
  p.drawRect(QRect(90, 254, 20, 12));
  p.drawRect(QRect(176, 182, 40, 84));
  return picture;
}

}  // namespace hvx::desk
