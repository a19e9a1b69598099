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

std::string webEngineFlags(const std::string& userFlags, bool gpu) {
  std::string flags = userFlags;
  auto add = [&](const std::string& flag) {
    const std::string name = flag.substr(0, flag.find('='));
    if (flags.find(name) != std::string::npos) return;   // the user's own choice stands
    if (!flags.empty()) flags += ' ';
    flags += flag;
  };
  // Every page of the program shares one renderer.
  add("--renderer-process-limit=1");
  if (!gpu) {
    // Pages are drawn in software inside the browser process: no GPU process, no software GL.
    add("--disable-gpu");
    add("--disable-gpu-compositing");
    add("--in-process-gpu");
  }
  return flags;
}

void configureWebEngine() {
  const char* user = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  const std::string flags = webEngineFlags(user ? user : "", hasGpuRenderNode());
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

}  // namespace hvx::desk
