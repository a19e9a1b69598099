#pragma once
// The program's pictures, drawn when they are first needed: toolbar buttons, tree images,
// quick-launch pictures and the toolbar background tile. Simple shapes with a short label.
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace hvx::desk {

// A picture for a toolbar or tree key ("CPU", "Save", "Back", …); any key gets one.
QIcon componentIcon(const QString& key, int size = 32);
// The small tile the toolbars' background repeats.
QPixmap toolbarBackgroundTile();

}  // namespace hvx::desk
