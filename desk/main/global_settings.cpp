/*
 * Loads the text settings of section kSectionSettings into the process-wide GlobalSettingsRecord,
 * and saves and loads the main window's placement in the same section through the ISettingsStore
 * passed in. LoadGlobalSettings leaves missing keys empty, while LoadSnapshotSettings falls back
 * on the three kDefault constants. Placement is saved as decimal text and read back as a number,
 * with a fallback for each key.
 */
#include "desk/main/global_settings.h"

#include <cmath>
#include <optional>

#include "runtime/numeric.h"

namespace hvx::desk {

// A function-local static is built on the first call, so every caller in any order gets the same
// record, never one that is not yet constructed.
GlobalSettingsRecord& GlobalSettings() {
  static GlobalSettingsRecord record;
  return record;
}

const char* const kDefaultSnapOwner =
    "\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7";
const char* const kDefaultSnapRating =
    "\u00B7500\u00B7600\u00B7700\u00B71500\u00B71000\u00B72000\u00B73000\u00B74000\u00B7128\u00B7256\u00B7512"
    "\u00B71024\u00B730\u00B760\u00B7120\u00B7250\u00B78\u00B732\u00B764\u00B7256\u00B7";
const char* const kDefaultSnapContent = "11111111111111111111";

void LoadGlobalSettings(ISettingsStore& store, GlobalSettingsRecord& r) {
  const std::string s = kSectionSettings;
  // In the order the record lists them; every missing key is empty.
  std::string* fields[] = {&r.UserName,      &r.UserCompany,    &r.UserAddress1,   &r.UserAddress2,
                           &r.UserCity,      &r.UserState,      &r.UserZip,        &r.UserCountry,
                           &r.UserPhone,     &r.UserFax,        &r.UserEmail,      &r.NetcardReadIn,
                           &r.NetcardReadOut, &r.NetcardWriteIn, &r.NetcardWriteOut, &r.StartupWizard};
  const char* keys[] = {"UserName",      "UserCompany",    "UserAddress1",   "UserAddress2",
                        "UserCity",      "UserState",      "UserZip",        "UserCountry",
                        "UserPhone",     "UserFax",        "UserEmail",      "NetcardReadIn",
                        "NetcardReadOut", "NetcardWriteIn", "NetcardWriteOut", "StartupWizard"};
  // Each field is paired by position with the key at the same index, and the loop counts keys, so
  // both arrays must grow together and in the same order.
  for (size_t i = 0; i < std::size(keys); ++i) *fields[i] = store.GetSetting(s, keys[i], "");
}

// Unlike LoadGlobalSettings, a missing key here takes its matching kDefault constant rather than
// empty text.
void LoadSnapshotSettings(ISettingsStore& store, GlobalSettingsRecord& r) {
  r.SnapOwner = store.GetSetting(kSectionSettings, "SnapOwner", kDefaultSnapOwner);
  r.SnapRating = store.GetSetting(kSectionSettings, "SnapRating", kDefaultSnapRating);
  r.SnapContent = store.GetSetting(kSectionSettings, "SnapContent", kDefaultSnapContent);
}

namespace {
// The stored text read back as a number; text that is no number keeps the default, so a
// damaged entry cannot place the window nowhere.
int placementValue(ISettingsStore& store, const char* key, int fallback) {
  // The fallback is handed to the store as text, so a missing key comes back as the fallback's own
  // digits.
  const std::string text = store.GetSetting(kSectionSettings, key, std::to_string(fallback));
  std::optional<double> number;
  try {
    number = parseNumericText(text);
  } catch (const std::exception&) {
    return fallback;
  }
  // The 1e9 bound keeps the rounded value well inside int's range before the cast; a value outside
  // it, or NaN or infinity, keeps the fallback.
  if (!number || !std::isfinite(*number) || std::fabs(*number) > 1e9) return fallback;
  return static_cast<int>(roundHalfEven(*number));
}
}  // namespace

// Each key's fallback equals the matching WindowPlacement member default, so a store with none of
// the keys yields a default-constructed placement.
WindowPlacement LoadMainWindowPlacement(ISettingsStore& store) {
  WindowPlacement p;
  p.left = placementValue(store, "MainLeft", 1000);
  p.top = placementValue(store, "MainTop", 1000);
  p.width = placementValue(store, "MainWidth", 6500);
  p.height = placementValue(store, "MainHeight", 6500);
  return p;
}

void SaveMainWindowPlacement(ISettingsStore& store, const WindowPlacement& p) {
  store.SaveSetting(kSectionSettings, "MainLeft", std::to_string(p.left));
  store.SaveSetting(kSectionSettings, "MainTop", std::to_string(p.top));
  store.SaveSetting(kSectionSettings, "MainWidth", std::to_string(p.width));
  store.SaveSetting(kSectionSettings, "MainHeight", std::to_string(p.height));
}

}  // namespace hvx::desk
