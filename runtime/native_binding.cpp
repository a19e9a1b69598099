#include "runtime/native_binding.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <mutex>
#include <utility>

#include "runtime/error.h"

namespace hvx {
namespace {

struct BindingState {
  std::mutex mutex;
  std::map<std::string, void*> handles;                               // library -> dlopen handle
  std::map<std::pair<std::string, std::string>, void*> symbols;       // (library, function) -> address
  std::map<std::string, std::string> overrides;                       // library -> path of a fake
};

BindingState& state() {
  static BindingState* instance = new BindingState;  // outlives every static caller
  return *instance;
}

// This library is linked statically into each deliverable, so the address of one of its
// own functions lies in the calling module; its folder is where that module's peers live.
std::string callerFolder() {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(reinterpret_cast<void*>(&callerFolder), &info, reinterpret_cast<void**>(&map),
              RTLD_DL_LINKMAP) == 0)
    return {};
  std::string path;
  if (map && map->l_name && map->l_name[0] != '\0') {
    path = map->l_name;
  } else {
    // The main program has no name in the link map.
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    path.assign(buffer, static_cast<size_t>(n));
  }
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};  // a bare name says nothing about a folder
  return path.substr(0, slash + 1);
}

void* openLibrary(const std::string& library, const std::map<std::string, std::string>& overrides) {
  auto fake = overrides.find(library);
  if (fake != overrides.end()) return dlopen(fake->second.c_str(), RTLD_NOW | RTLD_LOCAL);

  const std::string fileName = "lib" + library + ".so";
  std::string folder = callerFolder();
  if (!folder.empty() && folder.front() == '/') {
    std::string besideCaller = folder + fileName;
    if (access(besideCaller.c_str(), F_OK) == 0)
      if (void* handle = dlopen(besideCaller.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
  }
  // A name without a slash searches the loader's default path, which does not include
  // the current directory.
  return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

void* NativeLibrary::symbol(const std::string& library, const std::string& function) {
  BindingState& s = state();
  std::lock_guard lock(s.mutex);

  auto known = s.symbols.find({library, function});
  if (known != s.symbols.end()) return known->second;

  void* handle = nullptr;
  auto open = s.handles.find(library);
  if (open != s.handles.end()) {
    handle = open->second;
  } else {
    // A missing library is looked for again at the next call, as it may appear later.
    handle = openLibrary(library, s.overrides);
    if (!handle) throw RuntimeError(kErrFileNotFound, "File not found: " + library);
    s.handles.emplace(library, handle);
  }

  dlerror();
  void* address = dlsym(handle, function.c_str());
  if (!address)
    throw RuntimeError(kErrEntryPoint, "Can't find DLL entry point " + function + " in " + library);
  s.symbols.emplace(std::make_pair(library, function), address);
  return address;
}

void NativeLibrary::overridePath(const std::string& library, const std::string& path) {
  if (path.empty()) {
    clearOverrides();
    return;
  }
  BindingState& s = state();
  std::lock_guard lock(s.mutex);
  s.overrides[library] = path;
  // Forget what was bound before, so the next call binds to the fake. Handles stay open:
  // a caller may still hold a function pointer from them.
  s.handles.erase(library);
  std::erase_if(s.symbols, [&](const auto& entry) { return entry.first.first == library; });
}

void NativeLibrary::clearOverrides() {
  BindingState& s = state();
  std::lock_guard lock(s.mutex);
  for (const auto& [library, path] : s.overrides) {
    s.handles.erase(library);
    std::erase_if(s.symbols, [&](const auto& entry) { return entry.first.first == library; });
  }
  s.overrides.clear();
}

}  // namespace hvx
