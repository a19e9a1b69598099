#include "runtime/native_binding.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <mutex>
#include <utility>

#include "runtime/error.h"
#include "runtime/shared_state.h"

namespace hvx {
namespace {

// What this module's copy has bound; forgotten whenever the process's overrides change.
struct BindingCache {
  std::mutex mutex;
  uint64_t generation = 0;
  std::map<std::string, void*> handles;                               // library -> dlopen handle
  std::map<std::pair<std::string, std::string>, void*> symbols;       // (library, function) -> address
};

BindingCache& cache() {
  static auto* instance = new BindingCache;  // outlives every static caller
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

void* openLibrary(const std::string& library, const std::string& fakePath) {
  if (!fakePath.empty()) return dlopen(fakePath.c_str(), RTLD_NOW | RTLD_LOCAL);

  // A name is a bare library name; one with a slash would make dlopen read a path,
  // possibly relative to the current directory.
  if (library.empty() || library.find('/') != std::string::npos) return nullptr;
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
  std::string fakePath;
  uint64_t generation = 0;
  {
    detail::SharedState& shared = detail::sharedState();
    std::lock_guard lock(shared.bindingMutex);
    generation = shared.bindingGeneration;
    auto fake = shared.bindingOverrides.find(library);
    if (fake != shared.bindingOverrides.end()) fakePath = fake->second;
  }

  BindingCache& c = cache();
  std::lock_guard lock(c.mutex);
  if (c.generation != generation) {
    // Handles stay open: a caller may still hold a function pointer from them.
    c.handles.clear();
    c.symbols.clear();
    c.generation = generation;
  }

  auto known = c.symbols.find({library, function});
  if (known != c.symbols.end()) return known->second;

  void* handle = nullptr;
  auto open = c.handles.find(library);
  if (open != c.handles.end()) {
    handle = open->second;
  } else {
    // A missing library is looked for again at the next call, as it may appear later.
    handle = openLibrary(library, fakePath);
    if (!handle) throw RuntimeError(kErrFileNotFound, "File not found: " + library);
    c.handles.emplace(library, handle);
  }

  dlerror();
  void* address = dlsym(handle, function.c_str());
  if (!address)
    throw RuntimeError(kErrEntryPoint, "Can't find DLL entry point " + function + " in " + library);
  c.symbols.emplace(std::make_pair(library, function), address);
  return address;
}

void NativeLibrary::overridePath(const std::string& library, const std::string& path) {
  if (path.empty()) {
    clearOverrides();
    return;
  }
  detail::SharedState& shared = detail::sharedState();
  std::lock_guard lock(shared.bindingMutex);
  shared.bindingOverrides[library] = path;
  ++shared.bindingGeneration;
}

void NativeLibrary::clearOverrides() {
  detail::SharedState& shared = detail::sharedState();
  std::lock_guard lock(shared.bindingMutex);
  if (shared.bindingOverrides.empty()) return;
  shared.bindingOverrides.clear();
  ++shared.bindingGeneration;
}

}  // namespace hvx
