#pragma once
// How the web engine is started, decided before the application object exists: one renderer
// process for every page of the program, and no GPU process or GL stack on a machine without a
// GPU (the engine would otherwise load its software GL and run a separate GPU process only to
// composite pages in software, and the toolkit would load a software GL of its own to draw the
// view).
#include <string>

namespace hvx::desk {

// True when the machine has a GPU render node (/dev/dri/renderD*) the engine could use.
bool hasGpuRenderNode(const std::string& devRoot = "/dev");

// The engine's command-line switches for this machine, added to whatever the user has put in
// QTWEBENGINE_CHROMIUM_FLAGS (a switch the user gave is kept as given). `sandboxed` is false
// when the engine's sandbox is off anyway (QTWEBENGINE_DISABLE_SANDBOX, as for root).
std::string webEngineFlags(const std::string& userFlags, bool gpu, bool sandboxed = true);

// Sets QTWEBENGINE_CHROMIUM_FLAGS for this process, switches the engine's accessibility on so
// that a screen reader is given the pages, and, without a GPU, draws the view with the toolkit's
// software scene instead of a software GL (a variable the user set stays as set); call before
// the QApplication is made.
void configureWebEngine();

}  // namespace hvx::desk
