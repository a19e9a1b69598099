#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "desk/pages/main_window_services.h"

class QObject;

namespace hvx::desk {

// Sections of the settings store.
inline constexpr const char* kSectionSettings = "Settings";
inline constexpr const char* kSectionLastRunTests = "LastRunTests";
// The folder under the user's configuration folder and the program's title, which names the
// settings file: ~/.config/Halvex/HalvexDesk.ini.
inline constexpr const char* kSettingsOrganisation = "Halvex";
inline constexpr const char* kApplicationTitle = "HalvexDesk";

// Settings kept in memory only (tests).
class MemorySettingsStore final : public ISettingsStore {
 public:
  std::string GetSetting(const std::string& section, const std::string& key,
                         const std::string& defaultValue) override;
  void SaveSetting(const std::string& section, const std::string& key, const std::string& value) override;
  bool contains(const std::string& section, const std::string& key) const;

 private:
  std::map<std::pair<std::string, std::string>, std::string> values_;
};

// Settings in an INI file through QSettings, one INI section per settings section. A stored
// empty text reads as the empty text, a missing key as the caller's default.
// A settings file that is no regular file, cannot be read or is no INI text is moved aside to
// "<name>.bad-<date>" before QSettings touches it (which would wait on a FIFO, or rewrite the
// garbage as settings on exit); the user is told in a message box and the program starts with
// its defaults. A lock file beside it ("<name>.lock", which QSettings takes while it writes)
// that is no regular file (a link that leads nowhere included) is moved aside the same way, and
// the settings are written. Moving aside never replaces a file (see moveAside): where it cannot
// be done, the file stays as it is and the settings are kept in memory only, not saved.
// A change is written when the event loop next runs (with every other change made until then),
// and at the end; a save that cannot be written is told once in a message box, when it fails.
// Nothing else beside the file is touched: a save cut short may leave its temporary file there
// ("<name>." and six letters, a form a user's own copy may have too), and that is left alone.
class IniSettingsStore final : public ISettingsStore {
 public:
  // The user's own file: ~/.config/Halvex/HalvexDesk.ini ($XDG_CONFIG_HOME honoured).
  IniSettingsStore();
  // A given INI file (tests).
  explicit IniSettingsStore(const std::string& iniPath);
  ~IniSettingsStore() override;

  std::string GetSetting(const std::string& section, const std::string& key,
                         const std::string& defaultValue) override;
  void SaveSetting(const std::string& section, const std::string& key, const std::string& value) override;
  // Writes pending changes to the file now (they are also written when the store goes away).
  void sync();
  std::string fileName() const;
  // Where an unreadable settings file was moved; empty when none was.
  const std::string& setAside() const { return setAside_; }

 private:
  struct Impl;
  void open(const std::string& iniPath);
  void setOddLockAside();
  void tellFailedSave();
  void saveSoon();
  std::unique_ptr<Impl> impl_;
  std::string setAside_;
  bool saveFailureTold_ = false;
  std::unique_ptr<QObject> saving_;   // what a save due soon is queued on; goes with the store
  bool saveDue_ = false;
};

}  // namespace hvx::desk
