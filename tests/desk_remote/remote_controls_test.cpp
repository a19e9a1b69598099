// What the main window shows for each state of remote mode.
#include <gtest/gtest.h>

#include "desk/remote/remote_controls.h"

namespace hvx::desk::remote {
namespace {

// Each row gives run, mode and connection state and the view expected; an empty expectation means
// remoteControlsFor must leave that field unset, so a change that starts filling it fails here.
TEST(RemoteControls, CaptionButtonsAndRootFollowTheState) {
  using B = std::array<bool, 4>;
  const std::string p = "Halvex Pro With Quorvane (remote mode - ";
  struct Row {
    int run, mode, conn;
    std::optional<B> buttons;
    std::optional<bool> close;
    std::optional<std::string> caption, root;
  };
  // With run state 2 no button set is expected at all.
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
    // The local name, peer name and address are all different, so a wrong pick in any caption or
    // root text shows as a mismatch.
    RemoteControlsState s{r.run, r.mode, r.conn, "here", "peer", "10.0.0.9"};
    const RemoteControlsView v = remoteControlsFor(s);
    // A label such as "1/0/3" tells which row failed.
    const std::string label = std::to_string(r.run) + "/" + std::to_string(r.mode) + "/" + std::to_string(r.conn);
    EXPECT_EQ(v.buttons, r.buttons) << label;
    EXPECT_EQ(v.closeButton, r.close) << label;
    EXPECT_EQ(v.caption, r.caption) << label;
    EXPECT_EQ(v.rootText, r.root) << label;
  }
}

}  // namespace
}  // namespace hvx::desk::remote

#include <QLineEdit>
#include <QRadioButton>

#include "desk/remote/cevent.h"
#include "desk/remote/cremote.h"
#include "desk/remote/frm_run_mode.h"
#include "outside/remote/halvex_remote.h"
#include "platform/fakes/recording_ui.h"

namespace hvx::desk::remote {
namespace {

TEST(RunModeDialog, AcceptsPortsAndAddressesThatCanBeUsed) {
  // Only 1 to 65535 are valid ports; both ends and the values just past them are checked.
  for (auto [port, ok] : {std::pair<int64_t, bool>{1, true}, {65535, true}, {0, false}, {65536, false}, {-1, false}})
    EXPECT_EQ(hvx::remote::validPort(port), ok) << port;
  // Empty names, spaces, a leading hyphen, a label ending in a hyphen and ";" are refused.
  for (auto [address, ok] : {std::pair<const char*, bool>{"127.0.0.1", true}, {"::1", true}, {"fe80::1", true},
                             {"tested-pc", true}, {"lab.example.org", true}, {"", false}, {"a b", false},
                             {"-bad", false}, {"bad-.example", false}, {"x;rm", false}, {"300.1.1.1", true}})
    EXPECT_EQ(hvx::remote::validAddress(address), ok) << address;

  // The recording UI keeps message boxes instead of showing them, so their count can be checked
  // below.
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scoped(ui);
  CEvent event;
  CRemote remote(event);
  frmRunMode dialog(remote);
  EXPECT_TRUE(dialog.optionServer()->isChecked());
  EXPECT_EQ(dialog.textboxListeningPort()->text(), "5001");
  EXPECT_FALSE(dialog.textboxServerAddress()->isEnabled());
  // Server mode: the listening port alone; the address is not touched.
  dialog.textboxListeningPort()->setText("70000");
  // 70000 is over the port bound: OK is refused and the stored port stays 5001.
  EXPECT_FALSE(dialog.imgOK_Click());
  EXPECT_EQ(remote.ServerPort(), 5001);
  dialog.textboxListeningPort()->setText("6002");
  dialog.textboxServerAddress()->setText("ignored");
  // In server mode the address text is not read, so the stored address stays 127.0.0.1.
  EXPECT_TRUE(dialog.imgOK_Click());
  EXPECT_EQ(remote.ServerPort(), 6002);
  EXPECT_EQ(remote.ServerAddress(), "127.0.0.1");
  // Client mode: port and address, each checked.
  frmRunMode client(remote);
  client.optionClient_Click();
  EXPECT_TRUE(client.textboxServerAddress()->isEnabled());
  client.textboxServerAddress()->setText("two words");
  EXPECT_FALSE(client.imgOK_Click());
  client.textboxServerAddress()->setText("::1");
  client.textboxServerPort()->setText("7003");
  EXPECT_TRUE(client.imgOK_Click());
  EXPECT_EQ(remote.SocketRunMode(), kClientMode);
  EXPECT_EQ(remote.ServerAddress(), "::1");
  EXPECT_EQ(remote.ServerPort(), 7003);
  // One message box for each refused OK: the bad port and the address with a space.
  EXPECT_EQ(ui.messageBoxes().size(), 2u);
  // Cancel changes nothing.
  frmRunMode cancelled(remote);
  cancelled.optionServer_Click();
  cancelled.textboxListeningPort()->setText("9999");
  cancelled.imgCancel_Click();
  EXPECT_EQ(remote.SocketRunMode(), kClientMode);
  EXPECT_EQ(remote.ServerPort(), 7003);
}

}  // namespace
}  // namespace hvx::desk::remote
