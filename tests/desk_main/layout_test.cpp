// The main window's layout rules, in twips.
#include <gtest/gtest.h>

#include "desk/main/frame_layout.h"

namespace hvx::desk {
namespace {

// A window as Form_Load leaves it: 600 x 600 pictures, the bar 750 high, a title strip of 375.
FrameGeometry loadedGeometry() {
  // Every picture starts at 600 × 600 and the one at index 4 is 630 high, so after sizing all nine
  // are 600 × 630 and the bar is 780 high.
  FrameGeometry g;
  for (auto& p : g.quickLaunch) p.width = p.height = 600;
  g.quickLaunch[4].height = 630;   // one picture taller: all become as tall
  SizeQuickLaunchPictures(g);
  return g;
}

// The inner width is the window width minus 120, so a window 19200 wide gives 19080, the width the
// shortcuts bar later takes.
FrameEnvironment window(double width, double innerHeight) {
  FrameEnvironment env;
  env.windowWidth = width;
  env.innerWidth = width - 120;
  env.innerHeight = innerHeight;
  env.coolBarVisible = true;
  env.coolBarHeight = 2400;
  env.shortcutsBarChecked = true;
  return env;
}

TEST(QuickLaunchSizing, EveryPictureTakesTheLargestSizeAndTheBarFitsThem) {
  const FrameGeometry g = loadedGeometry();
  for (const auto& p : g.quickLaunch) {
    EXPECT_EQ(p.width, 600);
    EXPECT_EQ(p.height, 630);
  }
  EXPECT_EQ(g.shortcutsBar.height, 780);
  EXPECT_EQ(g.shortcutsBar.left, 0);
}

TEST(ResizeControls, WideWindowWithBarsShown) {
  FrameGeometry g = loadedGeometry();
  const FrameEnvironment env = window(19200, 11000);
  double tree = 0;
  ResizeControls(tree, env, g);
  // A width of 0 falls below 1000, so it becomes 2000 and is written back through the reference.
  EXPECT_EQ(tree, 2000) << "a width below 1000 becomes 2000";
  EXPECT_EQ(g.tree.width, 2000);
  EXPECT_EQ(g.splitter.left, 2000);
  EXPECT_EQ(g.titleStrip, (TwipRect{0, 2400, 19200, 375, true}));
  EXPECT_EQ(g.container.left, 0);
  EXPECT_EQ(g.container.width, 19200 - 140);
  EXPECT_EQ(g.browserFrame.width, g.container.width);
  EXPECT_EQ(g.browser.width, g.container.width);
  EXPECT_EQ(g.browserSave, (TwipRect{0, 0, 10, 10, true}));
  EXPECT_EQ(g.titleTree.width, 2000);
  EXPECT_EQ(g.titlePage.left, 20);
  EXPECT_EQ(g.titlePage.width, 19060 - 40);
  // The title strip sits under the cool bar, so the tree starts at 2400 + 375 = 2775.
  EXPECT_EQ(g.tree.top, 2400 + 375);
  EXPECT_EQ(g.container.top, g.tree.top);
  EXPECT_EQ(g.shortcutsBar.width, 19080);
  EXPECT_EQ(g.shortcutsBar.top, 11000 - 780);
  EXPECT_TRUE(g.shortcutsBar.visible);
  // Tree height: inner height - bar - (title top + title height + 30).
  EXPECT_EQ(g.tree.height, 11000 - 780 - (2400 + 375 + 30));
  EXPECT_EQ(g.container.height, g.tree.height);
  EXPECT_EQ(g.browser.height, g.tree.height);
  EXPECT_EQ(g.splitter.top, g.tree.top);
  EXPECT_EQ(g.splitter.height, g.tree.height);
  // Gap: (19080 - 600 * 9) / 10 = 1368; the margin equals the gap.
  for (int i = 0; i < kQuickLaunchCount; ++i) {
    // For example picture 1 starts at 600 + 1368 + 1368 = 3336.
    EXPECT_EQ(g.quickLaunch[i].left, (600 + 1368) * i + 1368) << i;
    // (780 - 630) / 2 = 75 centres the 630-high pictures in the 780-high bar.
    EXPECT_EQ(g.quickLaunch[i].top, (780 - 630) / 2.0 + g.shortcutsBar.top) << i;
    EXPECT_TRUE(g.quickLaunch[i].visible);
  }
}

// In the 4500 case, 4500 - 3500 = 1000 would leave the page too little room, so the tree becomes
// 4500 - 2000 = 2500. At 2800 the tree is 2800 - 2000 = 800.
TEST(ResizeControls, TreeWidthKeptOrCutSoThePageAreaKeepsTwoThousand) {
  struct Case {
    double windowWidth, passed, expected;
  } cases[] = {
      {19200, 3500, 3500},   // a kept width (the View switches pass it back)
      {19200, 999, 2000},    // below 1000: the default
      {4500, 3500, 2500},    // the page area keeps 2000
      {2800, 0, 800},        // narrower than 3000: window width - 2000
  };
  for (const Case& c : cases) {
    FrameGeometry g = loadedGeometry();
    double tree = c.passed;
    ResizeControls(tree, window(c.windowWidth, 9000), g);
    EXPECT_EQ(tree, c.expected) << c.windowWidth << " / " << c.passed;
    EXPECT_EQ(g.tree.width, c.expected);
  }
}

TEST(ResizeControls, WindowTooNarrowSkipsTheRefusedAssignmentsOnly) {
  FrameGeometry g = loadedGeometry();
  g.tree.width = 1234;
  g.titleTree.width = 1234;
  double tree = 0;
  // A window 1500 wide gives a tree width of 1500 - 2000 = -500.
  ResizeControls(tree, window(1500, 4000), g);
  EXPECT_EQ(tree, -500);
  EXPECT_EQ(g.tree.width, 1234) << "a negative width is refused by the tree";
  EXPECT_EQ(g.titleTree.width, 1234);
  EXPECT_EQ(g.splitter.left, -500) << "a position may be negative";
  // The statements after the refused ones still ran.
  EXPECT_EQ(g.container.width, 1360);
  EXPECT_EQ(g.shortcutsBar.top, 4000 - 780);
  // Gap (1380 - 5400) / 10 is negative: it becomes 10, the margin 50.
  EXPECT_EQ(g.quickLaunch[0].left, 50);
  // For example (600 + 10) × 2 + 50 = 1270.
  EXPECT_EQ(g.quickLaunch[2].left, (600 + 10) * 2 + 50);
}

TEST(ResizeControls, ShortcutsBarOffLetsTreeAndPageReachTheBottom) {
  FrameGeometry g = loadedGeometry();
  FrameEnvironment env = window(19200, 11000);
  env.shortcutsBarChecked = false;
  double tree = 0;
  ResizeControls(tree, env, g);
  EXPECT_FALSE(g.shortcutsBar.visible);
  for (const auto& p : g.quickLaunch) EXPECT_FALSE(p.visible);
  // Without the bar there is no 780 and no 30 gap: 11000 - 2775 = 8225, and the tree ends exactly
  // at the inner height.
  EXPECT_EQ(g.tree.height, 11000 - (2400 + 375));
  EXPECT_EQ(g.tree.top + g.tree.height, 11000);
  EXPECT_EQ(g.container.height, g.tree.height);
}

TEST(ResizeControls, HiddenCoolBarMovesTitleStripToTheTop) {
  FrameGeometry g = loadedGeometry();
  FrameEnvironment env = window(19200, 11000);
  env.coolBarVisible = false;
  double tree = 2600;
  ResizeControls(tree, env, g);
  EXPECT_EQ(g.titleStrip.top, 0);
  EXPECT_EQ(g.tree.top, 375);
  EXPECT_EQ(g.container.top, 375);
  // With the title strip at the top this is 11000 - 780 - 405 = 9815.
  EXPECT_EQ(g.tree.height, 11000 - 780 - (375 + 30));
  EXPECT_EQ(tree, 2600) << "the switches keep the tree width";
}

// The margin is the gap but at least 50. So a gap of 60 puts picture 1 at 600 + 60 + 60 = 720, and
// a gap of 62 puts it at 724.
TEST(ResizeControls, GapRoundsHalfToEven) {
  // (6005 - 5400) / 10 = 60.5 -> 60; (6015 - 5400) / 10 = 61.5 -> 62.
  for (auto [inner, gap] : {std::pair{6005.0, 60.0}, std::pair{6015.0, 62.0}}) {
    FrameGeometry g = loadedGeometry();
    FrameEnvironment env = window(19200, 9000);
    env.innerWidth = inner;
    double tree = 0;
    ResizeControls(tree, env, g);
    EXPECT_EQ(g.quickLaunch[1].left, 600 + gap + std::max(gap, 50.0)) << inner;
  }
}

}  // namespace
}  // namespace hvx::desk
