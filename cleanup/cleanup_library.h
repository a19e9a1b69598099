#pragma once
// The clean-up tools' calls into HVXUtils on this computer.
#include <cstdint>
#include <string>

namespace hvx::cleanup {

class ICleanupLibrary {
 public:
  virtual ~ICleanupLibrary() = default;
  // Lists into the caller's buffers (see outside/utils/hvx_utils.h); 0 when none came.
  virtual int32_t GetAddRemovePrograms(char* names, int32_t* namesLength, char* keys, int32_t* keysLength,
                                       char* uninstall, int32_t* uninstallLength) = 0;
  virtual int32_t GetInvalidStartMenuShortcuts(char* paths, int32_t* pathsLength, char* targets,
                                               int32_t* targetsLength) = 0;
  virtual int32_t DeleteInvalidARP(const std::string& key, int32_t reserved) = 0;
  virtual int32_t DeleteInvalidShortcut(const std::string& path) = 0;
};

// libHVXUtils.so, bound by name at the first call; a missing library or function raises the
// run-time error 53 or 453.
class HvxUtilsLibrary final : public ICleanupLibrary {
 public:
  int32_t GetAddRemovePrograms(char* names, int32_t* namesLength, char* keys, int32_t* keysLength, char* uninstall,
                               int32_t* uninstallLength) override;
  int32_t GetInvalidStartMenuShortcuts(char* paths, int32_t* pathsLength, char* targets,
                                       int32_t* targetsLength) override;
  int32_t DeleteInvalidARP(const std::string& key, int32_t reserved) override;
  int32_t DeleteInvalidShortcut(const std::string& path) override;
};

}  // namespace hvx::cleanup
