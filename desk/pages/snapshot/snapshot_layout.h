#pragma once
// Where the snapshot window's parts go for a window size, in twips.
#include <optional>

namespace hvx::desk {

struct TwipRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TwipRect&) const = default;
};

struct SnapShotLayout {
  // The frames and the browser share one size; nullopt when it would be negative, so they keep
  // the size they had.
  std::optional<TwipRect> browser;
  TwipRect saveBrowser;   // wbBrowserSave, 10 x 10 in the corner
  TwipRect imgSave;
  TwipRect imgPrint;
};

inline constexpr int kSnapButtonWidth = 3675;
inline constexpr int kSnapButtonHeight = 570;

// W and H are the window's outer width and height.
SnapShotLayout snapShotLayout(int width, int height);

}  // namespace hvx::desk
