#pragma once
// What the main window shows of remote mode: the caption, the remote toolbar's buttons and the
// text of the tree's root, from the run status, the socket mode and the connection state. Each
// part is optional: nullopt leaves it as it is.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace hvx::desk::remote {

inline constexpr const char* kProductCaption = "Halvex Pro With Quorvane";
inline constexpr const char* kRemoteCaptionPrefix = "Halvex Pro With Quorvane (remote mode - ";

struct RemoteControlsState {
  int32_t remoteRunStatus = 0;
  int32_t socketRunMode = 0;
  int32_t connectionStatus = 0;
  std::string localComputerName;
  std::string peerName;        // server mode
  std::string serverAddress;   // client mode
};

struct RemoteControlsView {
  // Buttons 1-4 (Start, Stop, Restart, Run Mode): shown or hidden together, or unchanged.
  std::optional<std::array<bool, 4>> buttons;
  std::optional<bool> closeButton;   // button 5, Close Connection
  std::optional<std::string> caption;
  std::optional<std::string> rootText;
};

RemoteControlsView remoteControlsFor(const RemoteControlsState& state);

}  // namespace hvx::desk::remote
