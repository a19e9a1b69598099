#pragma once
// The program's name, version and picture, as the splash and About windows show them.
#include <QColor>
#include <QPixmap>
#include <QString>
#include <string>

#include "remote_codec/program_version.h"

class QLabel;
class QWidget;

namespace hvx::desk {

struct ProductVersion {
  int major = remote_codec::kVersionMajor, minor = remote_codec::kVersionMinor,
      revision = remote_codec::kVersionRevision;
};
inline constexpr ProductVersion kProductVersion{};
inline constexpr const char* kProductTitle = "Halvex Pro With Quorvane";

// "Version 3.5.3": each number in plain decimal.
std::string versionText(const ProductVersion& version = kProductVersion);

// The product picture (logo and name), 392 × 292 pixels (5880 × 4380 twips).
QPixmap productPicture();

// The picture panel on the left of every wizard page: the logo over a desktop computer,
// 2055 × 3855 twips.
QPixmap wizardPanelPicture();

// The version label of the splash and About windows (transparent, right-aligned, Verdana
// 9.75 pt bold), placed in twips on `parent`.
QLabel* makeVersionLabel(QWidget* parent, int leftTwips, int topTwips);

// The look of the tools' fixed dialogs: name, caption, size in pixels, background colour,
// no minimise or maximise box.
inline const QColor kWindowColour{0xEC, 0xE9, 0xD6};     // &H00D6E9EC&
inline const QColor kDialogColour{236, 233, 214};        // the Options dialog and wizard pages
void setUpFixedDialog(QWidget* dialog, const char* objectName, const QString& caption, int width, int height,
                      const QColor& background = kWindowColour);

// The light blue of the tools' text boxes and lists. Their focus mark is the program's own, drawn
// by the application's style.
inline const QColor kFieldColour{239, 247, 255};
void useFieldColour(QWidget* field);

// Twips to pixels at the 15 twips a pixel the windows are laid out with.
constexpr int twips(int value) { return value / 15; }

}  // namespace hvx::desk
