/*
 * Places the snapshot window's parts in twips for its outer size: the browser above, Save and
 * Print centred in the band at the bottom.
 */
#include "desk/pages/snapshot/snapshot_layout.h"

namespace hvx::desk {

SnapShotLayout snapShotLayout(int width, int height) {
  SnapShotLayout layout;
  const int frameWidth = width - 100;
  const int frameHeight = height - 1200;
  if (frameWidth >= 0 && frameHeight >= 0) layout.browser = TwipRect{0, 0, frameWidth, frameHeight};
  layout.saveBrowser = TwipRect{0, 0, 10, 10};
  const int top = height - 975;
  layout.imgPrint = TwipRect{width / 2 + 200, top, kSnapButtonWidth, kSnapButtonHeight};
  // For width 9000, Save starts at 625 and Print at 4700, leaving 400 twips between them.
  layout.imgSave = TwipRect{width / 2 - (kSnapButtonWidth + 200), top, kSnapButtonWidth, kSnapButtonHeight};
  return layout;
}

}  // namespace hvx::desk
