/*
 * Owns one Qt implementation of each platform seam and registers them all; removal unregisters
 * them before destroying them.
 */
#include "platform/qt/qt_seams.h"

#include <memory>

#include "platform/qt/qt_media_player.h"
#include "platform/qt/qt_message_pump.h"
#include "platform/qt/qt_screen.h"
#include "platform/qt/qt_ui.h"

namespace hvx::platform::qt {
namespace {

struct Installed {
  QtMessagePump pump;
  QtUi ui;
  QtScreen screen;
  QtMediaPlayer player;
};
std::unique_ptr<Installed> g_installed;

}  // namespace

void installQtSeams() {
  if (g_installed) return;
  // Installing twice keeps the first set.
  g_installed = std::make_unique<Installed>();
  setMessagePump(&g_installed->pump);
  setUi(&g_installed->ui);
  setScreen(&g_installed->screen);
  setMediaPlayer(&g_installed->player);
}

void removeQtSeams() {
  if (!g_installed) return;
  // Unset in the reverse order of installation, so nothing still registered points at a destroyed
  // object.
  setMediaPlayer(nullptr);
  setScreen(nullptr);
  setUi(nullptr);
  setMessagePump(nullptr);
  g_installed.reset();
}

}  // namespace hvx::platform::qt
