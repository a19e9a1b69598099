#include "desk/main/frame_layout.h"

#include <algorithm>

#include "runtime/numeric.h"

namespace hvx::desk {
namespace {
// A window refuses negative sizes; such an assignment is skipped.
void setWidth(TwipRect& r, double w) {
  if (w >= 0) r.width = w;
}
void setHeight(TwipRect& r, double h) {
  if (h >= 0) r.height = h;
}
}  // namespace

void ResizeControls(double& treeWidth, const FrameEnvironment& env, FrameGeometry& g) {
  // 1. Tree width: a default, and the page area keeps at least 2000.
  if (treeWidth < 1000) treeWidth = 2000;
  if (env.windowWidth - 2000 < treeWidth) treeWidth = env.windowWidth - 2000;
  // 2. The splitter remembers the width for the View switches.
  setWidth(g.tree, treeWidth);
  g.splitter.left = treeWidth;
  // 3. Title strip under the cool bar.
  setWidth(g.titleStrip, env.windowWidth);
  g.titleStrip.top = env.coolBarVisible ? env.coolBarHeight : 0;
  g.titleStrip.left = 0;
  // 4. Page container across the window; the browsers fill it.
  g.container.left = 0;
  setWidth(g.container, env.windowWidth - 140);
  g.browserFrame.left = 0;
  setWidth(g.browserFrame, g.container.width);
  g.browser.left = 0;
  setWidth(g.browser, g.browserFrame.width);
  g.browserSave.left = g.browser.left;
  setWidth(g.browserSave, 10);
  // 5. Title labels.
  setWidth(g.titleTree, treeWidth);
  g.titlePage.left = g.container.left + 20;
  setWidth(g.titlePage, g.container.width - 40);
  // 6. Tree and container start under the title strip.
  g.tree.top = env.coolBarVisible ? env.coolBarHeight + g.titleStrip.height : g.titleStrip.height;
  g.container.top = g.tree.top;
  g.browserFrame.top = 0;
  g.browser.top = 0;
  g.browserSave.top = 0;
  setHeight(g.browserSave, 10);
  // 7. Shortcuts bar along the bottom edge.
  setWidth(g.shortcutsBar, env.innerWidth);
  g.shortcutsBar.top = env.innerHeight - g.shortcutsBar.height;
  // 8. Even gaps between the pictures.
  const double pictureWidth = g.quickLaunch[0].width;
  double gap = roundHalfEven((g.shortcutsBar.width - pictureWidth * kQuickLaunchCount) / (kQuickLaunchCount + 1));
  if (gap <= 0) gap = 10;
  const double margin = std::max(gap, 50.0);
  // 9. With or without the bar.
  if (env.shortcutsBarChecked) {
    g.shortcutsBar.visible = true;
    setHeight(g.tree, env.innerHeight - g.shortcutsBar.height - (g.titleStrip.top + g.titleStrip.height + 30));
    for (int i = 0; i < kQuickLaunchCount; ++i) {
      TwipRect& p = g.quickLaunch[i];
      p.top = (g.shortcutsBar.height - p.height) / 2 + g.shortcutsBar.top;
      p.left = (p.width + gap) * i + margin;
      p.visible = true;
    }
  } else {
    setHeight(g.tree, env.innerHeight - (g.titleStrip.top + g.titleStrip.height));
    for (TwipRect& p : g.quickLaunch) p.visible = false;
    g.shortcutsBar.visible = false;
  }
  // 10. The page area is as tall as the tree.
  setHeight(g.container, g.tree.height);
  setHeight(g.browserFrame, g.tree.height);
  setHeight(g.browser, g.browserFrame.height);
  g.splitter.top = g.tree.top;
  setHeight(g.splitter, g.tree.height);
}

void SizeQuickLaunchPictures(FrameGeometry& g) {
  double height = 0, width = 0;
  for (const TwipRect& p : g.quickLaunch) {
    height = std::max(height, p.height);
    width = std::max(width, p.width);
  }
  g.shortcutsBar.height = height + 150;
  g.shortcutsBar.left = 0;
  for (TwipRect& p : g.quickLaunch) {
    p.height = height;
    p.width = width;
  }
}

}  // namespace hvx::desk
