#include "desk/pages/web_engine_setup.h"

#include <cstdlib>
#include <filesystem>

namespace hvx::desk {

bool hasGpuRenderNode(const std::string& devRoot) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(devRoot + "/dri", ec))
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
}

std::string webEngineFlags(const std::string& userFlags, bool gpu, bool sandboxed) {
  std::string flags = userFlags;
  auto given = [&](const std::string& name) {
    // A whole switch, with or without a value: "--disable-gpu" is not "--disable-gpu-compositing".
    for (size_t at = flags.find(name); at != std::string::npos; at = flags.find(name, at + 1)) {
      const size_t end = at + name.size();
      const bool starts = at == 0 || flags[at - 1] == ' ';
      const bool ends = end == flags.size() || flags[end] == ' ' || flags[end] == '=';
      if (starts && ends) return true;
    }
    return false;
  };
  auto add = [&](const std::string& flag) {
    if (given(flag.substr(0, flag.find('=')))) return;   // the user's own choice stands
    if (!flags.empty()) flags += ' ';
    flags += flag;
  };
  // Every page of the program shares one renderer.
  add("--renderer-process-limit=1");
  if (!gpu) {
    // Pages are drawn in software inside the browser process: no GPU process, no software GL.
    add("--disable-gpu");
  }
  if (!sandboxed || given("--no-sandbox")) {
    // With no sandbox to prepare, the pre-forked helper processes only cost memory: the renderer
    // is started directly.
    add("--no-zygote");
  }
  return flags;
}

void configureWebEngine() {
  const char* user = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  const char* noSandbox = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
  const bool sandboxed = !(noSandbox && *noSandbox && std::string(noSandbox) != "0");
  const bool gpu = hasGpuRenderNode();
  const std::string flags = webEngineFlags(user ? user : "", gpu, sandboxed);
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
  // On Linux the engine gives a screen reader nothing of a page (a document with no children)
  // unless this is set when it starts. Set, it builds a page's tree only while the toolkit's
  // accessibility is on (a reader's desktop), so nothing is built without one.
  ::setenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1", 0);
  if (!gpu) {
    // The view is drawn by the toolkit's software scene; X11 then never loads a GL library.
    // Both go together: the scene graph falls back to GL unless told, and without GL on X11
    // it has nothing to draw with.
    ::setenv("QT_QUICK_BACKEND", "software", 0);
    ::setenv("QT_XCB_GL_INTEGRATION", "none", 0);
  }
}

}  // namespace hvx::desk
