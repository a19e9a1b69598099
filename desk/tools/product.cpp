/*
 * Draws the product and wizard pictures with QPainter, without any image file, and sets up the
 * shared dialog look. drawBanner scales one 86 px logo layout to each picture's banner height. The
 * helpers work in twips converted by twips().
 */
#include "desk/tools/product.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QWidget>
#include <QPainter>

namespace hvx::desk {

// The version label in the style both windows share: transparent, right-aligned, Verdana
// 9.75 pt bold.
namespace {

// Navy and paper are shared by both pictures; paper has the same RGB as the dialog colours.
const QColor kNavy(21, 55, 98);
const QColor kPaper(236, 233, 214);

// The banner of both pictures: the logo (a ring around a bar, drawn rather than loaded, so no
// file can be missing) and the name, on navy, `height` pixels high.
void drawBanner(QPainter& p, int width, int height) {
  // The layout is written for an 86 px banner. For example, the wizard's 50 px banner uses a scale
  // of about 0.58, so the ring radius 24 becomes 13 px after truncation.
  const double scale = height / 86.0;
  auto scaled = [scale](double value) { return static_cast<int>(value * scale); };
  p.fillRect(QRect(0, 0, width, height), kNavy);
  // The logo centre is fixed at 44 layout units from the left and vertically centred in the
  // banner.
  const QPoint centre(scaled(44), height / 2);
  p.setPen(QPen(kPaper, 5 * scale));
  p.drawEllipse(centre, scaled(24), scaled(24));
  // The bar is 12 × 34 units, centred on the ring.
  p.fillRect(QRect(centre.x() - scaled(6), centre.y() - scaled(17), scaled(12), scaled(34)), kPaper);
  QFont title;
  title.setPixelSize(scaled(34));
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(scaled(84), 0, width - scaled(84), height), Qt::AlignVCenter | Qt::AlignLeft,
             QStringLiteral("Halvex"));
}

}  // namespace

QLabel* makeVersionLabel(QWidget* parent, int leftTwips, int topTwips) {
  auto* label = new QLabel(QString::fromStdString(versionText()), parent);
  label->setObjectName(QStringLiteral("lblVersion"));
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont font(QStringLiteral("Verdana"));
  font.setPointSizeF(9.75);
  font.setBold(true);
  label->setFont(font);
  // 2055 × 255 twips is 137 × 17 px, placed at the given twips offset.
  label->setGeometry(twips(leftTwips), twips(topTwips), twips(2055), twips(255));
  return label;
}

QPixmap wizardPanelPicture() {
  // 137 × 257 px. The banner takes the top 50 px and the computer is drawn in fixed pixels below
  // it.
  QPixmap picture(twips(2055), twips(3855));
  picture.fill(kPaper);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  drawBanner(p, picture.width(), 50);
  // A desktop computer: screen on its stand, keyboard, tower.
  p.setPen(QPen(kNavy, 3));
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
  // The width and height are pixels, so callers convert twips first.
  dialog->setFixedSize(width, height);
  // Without auto-fill, the palette's Window colour would not paint the dialog background.
  dialog->setAutoFillBackground(true);
  QPalette palette = dialog->palette();
  palette.setColor(QPalette::Window, background);
  dialog->setPalette(palette);
}

void useFieldColour(QWidget* field) {
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, kFieldColour);
  field->setPalette(palette);
}

std::string versionText(const ProductVersion& version) {
  return "Version " + std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
         std::to_string(version.revision);
}

QPixmap productPicture() {
  // 392 × 292 px. Its 86 px banner gives scale 1, so the logo is drawn at exactly its layout
  // sizes.
  QPixmap picture(twips(5880), twips(4380));
  picture.fill(kPaper);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  drawBanner(p, picture.width(), 86);
  QFont text;
  text.setPixelSize(19);
  p.setFont(text);
  p.setPen(kNavy);
  p.drawText(QRect(20, 104, picture.width() - 40, 30), Qt::AlignLeft, QString::fromLatin1(kProductTitle));
  text.setPixelSize(13);
  p.setFont(text);
  p.setPen(QColor(70, 70, 70));
  p.drawText(QRect(20, 138, picture.width() - 40, 24), Qt::AlignLeft, QStringLiteral("Hardware diagnostics"));
  // A desktop computer: screen, stand and case.
  p.setPen(QPen(kNavy, 3));
  p.setBrush(QColor(200, 214, 232));
  p.drawRoundedRect(QRect(40, 178, 120, 76), 6, 6);
  p.drawRect(QRect(90, 254, 20, 12));
  p.drawRect(QRect(176, 182, 40, 84));
  return picture;
}

}  // namespace hvx::desk
