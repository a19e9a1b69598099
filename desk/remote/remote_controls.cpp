/*
 * Maps run status, socket mode and connection state to the caption, the four buttons, the close
 * button and the root text. A part left nullopt keeps what the window already shows in that case.
 */
#include "desk/remote/remote_controls.h"

namespace hvx::desk::remote {

RemoteControlsView remoteControlsFor(const RemoteControlsState& s) {
  using Buttons = std::array<bool, 4>;
  constexpr Buttons kStartAndMode{true, false, false, true};
  constexpr Buttons kStopAndRestart{false, true, true, false};
  constexpr Buttons kNone{false, false, false, false};
  const std::string prefix = kRemoteCaptionPrefix;
  RemoteControlsView v;
  if (s.remoteRunStatus == 0) {
    v.buttons = kStartAndMode;
    v.closeButton = false;
    v.caption = std::string(kProductCaption) + " (local mode)";
    v.rootText = "COMPUTER - " + s.localComputerName;
    return v;
  }
  // A run status other than 0 or 1 returns every part nullopt, so nothing on screen changes.
  if (s.remoteRunStatus != 1) return v;
  if (s.socketRunMode == 0) {
    switch (s.connectionStatus) {
      case 0:
        v.buttons = kStopAndRestart;
        v.closeButton = false;
        v.caption = prefix + "disconnected)";
        break;
      case 1:
        v.buttons = kStopAndRestart;
        v.closeButton = false;
        v.caption = prefix + "listening)";
        break;
      case 2:
        // While connecting, all four buttons hide and the close button keeps its last state.
        v.buttons = kNone;
        v.caption = prefix + "connecting)";
        break;
      case 3:
        v.buttons = kStopAndRestart;
        v.closeButton = true;
        // With peerName "LAB7", the caption is the prefix followed by "connected to computer
        // LAB7)", and the root reads "COMPUTER - LAB7".
        v.caption = prefix + "connected to computer " + s.peerName + ")";
        v.rootText = "COMPUTER - " + s.peerName;
        break;
      default:
        v.buttons = kStopAndRestart;
        break;
    }
  } else if (s.socketRunMode == 1) {
    switch (s.connectionStatus) {
      case 0:
        v.buttons = kStopAndRestart;
        v.caption = prefix + "disconnected)";
        break;
      case 1:
        v.buttons = kStopAndRestart;
        break;
      case 2:
        v.buttons = kNone;
        v.caption = prefix + "connecting)";
        break;
      case 3:
        // Client mode never sets closeButton; once connected, it keeps Run Mode visible along with
        // Stop and Restart, and it names the configured server address instead of a peer name.
        v.buttons = Buttons{false, true, true, true};
        v.caption = prefix + "connected to computer " + s.serverAddress + ")";
        v.rootText = "COMPUTER - " + s.serverAddress;
        break;
      default:
        v.buttons = kStopAndRestart;
        break;
    }
  } else {
    v.buttons = kStopAndRestart;
  }
  return v;
}

}  // namespace hvx::desk::remote
