// What the main window shows for each state of remote mode.
#include <gtest/gtest.h>

#include "desk/remote/remote_controls.h"

namespace hvx::desk::remote {
namespace {

TEST(RemoteControls, CaptionButtonsAndRootFollowTheState) {
  using B = std::array<bool, 4>;
  const std::string p = "Halvex Pro With Quorvane (remote mode - ";
  struct Row {
    int run, mode, conn;
    std::optional<B> buttons;
    std::optional<bool> close;
    std::optional<std::string> caption, root;
  };
  const std::optional<B> none;
  const Row rows[] = {
      {0, 1, 3, B{true, false, false, true}, false, "Halvex Pro With Quorvane (local mode)", "COMPUTER - here"},
      {1, 0, 0, B{false, true, true, false}, false, p + "disconnected)", std::nullopt},
      {1, 0, 1, B{false, true, true, false}, false, p + "listening)", std::nullopt},
      {1, 0, 2, B{false, false, false, false}, std::nullopt, p + "connecting)", std::nullopt},
      {1, 0, 3, B{false, true, true, false}, true, p + "connected to computer peer)", "COMPUTER - peer"},
      {1, 1, 0, B{false, true, true, false}, std::nullopt, p + "disconnected)", std::nullopt},
      {1, 1, 1, B{false, true, true, false}, std::nullopt, std::nullopt, std::nullopt},
      {1, 1, 2, B{false, false, false, false}, std::nullopt, p + "connecting)", std::nullopt},
      {1, 1, 3, B{false, true, true, true}, std::nullopt, p + "connected to computer 10.0.0.9)", "COMPUTER - 10.0.0.9"},
      {1, 7, 3, B{false, true, true, false}, std::nullopt, std::nullopt, std::nullopt},
      {2, 0, 3, none, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Row& r : rows) {
    RemoteControlsState s{r.run, r.mode, r.conn, "here", "peer", "10.0.0.9"};
    const RemoteControlsView v = remoteControlsFor(s);
    const std::string label = std::to_string(r.run) + "/" + std::to_string(r.mode) + "/" + std::to_string(r.conn);
    EXPECT_EQ(v.buttons, r.buttons) << label;
    EXPECT_EQ(v.closeButton, r.close) << label;
    EXPECT_EQ(v.caption, r.caption) << label;
    EXPECT_EQ(v.rootText, r.root) << label;
  }
}

}  // namespace
}  // namespace hvx::desk::remote
