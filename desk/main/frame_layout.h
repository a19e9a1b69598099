#pragma once
// The arrangement of the main window's controls, in twips, as every resize and the two View
// switches recompute it. Kept apart from the widgets so the rules can be checked without a
// window; the main window converts the result to pixels.
#include <array>

namespace hvx::desk {

inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kQuickLaunchCount = 9;

struct TwipRect {
  double left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
  bool operator==(const TwipRect&) const = default;
};

// What the layout reads of the window.
struct FrameEnvironment {
  double windowWidth = 0;     // the window's outer width
  double innerWidth = 0;      // the client area under the menu bar
  double innerHeight = 0;
  bool coolBarVisible = true;
  double coolBarHeight = 0;
  bool shortcutsBarChecked = true;   // View > Shortcuts Bar
};

// The controls the layout places. Each assignment that the control would refuse (a negative
// width or height) is skipped and the control keeps its previous value, as the window itself
// would do; the next statement runs regardless.
struct FrameGeometry {
  TwipRect titleStrip{0, 0, 0, 375};   // picTitles; its height is its own
  TwipRect tree;                        // tvTreeView
  TwipRect container;                   // fraContainer (page container)
  TwipRect browserFrame;                // fraBrowser, inside the container
  TwipRect browser;                     // wbBrowser, inside fraBrowser
  TwipRect browserSave;                 // wbBrowserSave
  TwipRect titleTree;                   // lblTitle(0)
  TwipRect titlePage;                   // lblTitle(1)
  TwipRect splitter;                    // imgSplitter
  TwipRect shortcutsBar;                // lblShortcutsBar
  std::array<TwipRect, kQuickLaunchCount> quickLaunch{};   // cmdQuickLaunch(0..8)
};

// Lays the window out. treeWidth is corrected in place: below 1000 it becomes 2000, and it
// never leaves the page area less than 2000.
void ResizeControls(double& treeWidth, const FrameEnvironment& env, FrameGeometry& g);

// Form_Load's sizing of the shortcuts bar: every picture gets the greatest height and width
// among them; the bar gets that height + 150 and the left position 0.
void SizeQuickLaunchPictures(FrameGeometry& g);

}  // namespace hvx::desk
