#pragma once
#include <string>

#include "desk/main/settings_store.h"

namespace hvx::desk {

// Text copies of keys of the section "Settings" that the windows read instead of the store.
struct GlobalSettingsRecord {
  std::string UserName, UserCompany, UserAddress1, UserAddress2, UserCity, UserState, UserZip,
      UserCountry, UserPhone, UserFax, UserEmail;
  std::string NetcardReadIn, NetcardReadOut, NetcardWriteIn, NetcardWriteOut;
  std::string StartupWizard;
  std::string SnapOwner, SnapRating, SnapContent;
};

// The process-wide record, filled at start-up and again whenever the options dialog opens.
GlobalSettingsRecord& GlobalSettings();

// Defaults of the summary-report settings (U+00B7 middle dots as separators, UTF-8).
extern const char* const kDefaultSnapOwner;
extern const char* const kDefaultSnapRating;
extern const char* const kDefaultSnapContent;

// Reads the user, network-test and wizard keys (empty text when missing).
void LoadGlobalSettings(ISettingsStore& store, GlobalSettingsRecord& record = GlobalSettings());
// Reads SnapOwner, SnapRating and SnapContent with their defaults.
void LoadSnapshotSettings(ISettingsStore& store, GlobalSettingsRecord& record = GlobalSettings());

// Saved placement of the main window, in twips, with the defaults of a first start.
struct WindowPlacement {
  int left = 1000, top = 1000, width = 6500, height = 6500;
  bool operator==(const WindowPlacement&) const = default;
};
WindowPlacement LoadMainWindowPlacement(ISettingsStore& store);
void SaveMainWindowPlacement(ISettingsStore& store, const WindowPlacement& placement);

}  // namespace hvx::desk
