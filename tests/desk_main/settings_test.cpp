// Settings store and the loaders of the global settings and the window placement.
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "desk/main/global_settings.h"
#include "desk/main/settings_store.h"

namespace hvx::desk {
namespace {

TEST(GlobalSettingsLoaders, FirstStartGivesEmptyFieldsAndReportDefaults) {
  MemorySettingsStore store;
  GlobalSettingsRecord record;
  record.UserName = "left over";
  record.StartupWizard = "0";
  LoadGlobalSettings(store, record);
  LoadSnapshotSettings(store, record);
  for (const std::string* field :
       {&record.UserName, &record.UserCompany, &record.UserAddress1, &record.UserAddress2, &record.UserCity,
        &record.UserState, &record.UserZip, &record.UserCountry, &record.UserPhone, &record.UserFax,
        &record.UserEmail, &record.NetcardReadIn, &record.NetcardReadOut, &record.NetcardWriteIn,
        &record.NetcardWriteOut, &record.StartupWizard})
    EXPECT_EQ(*field, "");
  // Twenty middle dots (U+00B7, two bytes each in UTF-8).
  std::string dots;
  for (int i = 0; i < 20; ++i) dots += "\xC2\xB7";
  EXPECT_EQ(record.SnapOwner, dots);
  EXPECT_EQ(record.SnapRating,
            "\xC2\xB7" "500\xC2\xB7" "600\xC2\xB7" "700\xC2\xB7" "1500\xC2\xB7" "1000\xC2\xB7" "2000\xC2\xB7"
            "3000\xC2\xB7" "4000\xC2\xB7" "128\xC2\xB7" "256\xC2\xB7" "512\xC2\xB7" "1024\xC2\xB7" "30\xC2\xB7"
            "60\xC2\xB7" "120\xC2\xB7" "250\xC2\xB7" "8\xC2\xB7" "32\xC2\xB7" "64\xC2\xB7" "256\xC2\xB7");
  EXPECT_EQ(record.SnapContent, "11111111111111111111");
}

TEST(GlobalSettingsLoaders, EachKeyLandsInItsOwnFieldAndStoredEmptyStaysEmpty) {
  MemorySettingsStore store;
  const std::pair<const char*, std::string GlobalSettingsRecord::*> keys[] = {
      {"UserName", &GlobalSettingsRecord::UserName},           {"UserCompany", &GlobalSettingsRecord::UserCompany},
      {"UserAddress1", &GlobalSettingsRecord::UserAddress1},   {"UserAddress2", &GlobalSettingsRecord::UserAddress2},
      {"UserCity", &GlobalSettingsRecord::UserCity},           {"UserState", &GlobalSettingsRecord::UserState},
      {"UserZip", &GlobalSettingsRecord::UserZip},             {"UserCountry", &GlobalSettingsRecord::UserCountry},
      {"UserPhone", &GlobalSettingsRecord::UserPhone},         {"UserFax", &GlobalSettingsRecord::UserFax},
      {"UserEmail", &GlobalSettingsRecord::UserEmail},         {"NetcardReadIn", &GlobalSettingsRecord::NetcardReadIn},
      {"NetcardReadOut", &GlobalSettingsRecord::NetcardReadOut}, {"NetcardWriteIn", &GlobalSettingsRecord::NetcardWriteIn},
      {"NetcardWriteOut", &GlobalSettingsRecord::NetcardWriteOut}, {"StartupWizard", &GlobalSettingsRecord::StartupWizard},
      {"SnapOwner", &GlobalSettingsRecord::SnapOwner},         {"SnapRating", &GlobalSettingsRecord::SnapRating},
      {"SnapContent", &GlobalSettingsRecord::SnapContent},
  };
  for (const auto& [key, field] : keys) store.SaveSetting("Settings", key, std::string("value of ") + key);
  // A value in the other section must not leak into the record.
  store.SaveSetting("LastRunTests", "UserName", "wrong section");
  GlobalSettingsRecord record;
  LoadGlobalSettings(store, record);
  LoadSnapshotSettings(store, record);
  for (const auto& [key, field] : keys) EXPECT_EQ(record.*field, std::string("value of ") + key) << key;

  store.SaveSetting("Settings", "SnapOwner", "");
  store.SaveSetting("Settings", "StartupWizard", "");
  LoadGlobalSettings(store, record);
  LoadSnapshotSettings(store, record);
  EXPECT_EQ(record.SnapOwner, "");
  EXPECT_EQ(record.StartupWizard, "");
}

TEST(WindowPlacementSettings, DefaultsStoredTextAndDamagedEntries) {
  MemorySettingsStore store;
  EXPECT_EQ(LoadMainWindowPlacement(store), (WindowPlacement{1000, 1000, 6500, 6500}));
  SaveMainWindowPlacement(store, {15, 30, 9000, 7200});
  EXPECT_EQ(store.GetSetting("Settings", "MainLeft", ""), "15");
  EXPECT_EQ(store.GetSetting("Settings", "MainHeight", ""), "7200");
  EXPECT_EQ(LoadMainWindowPlacement(store), (WindowPlacement{15, 30, 9000, 7200}));
  // Text that is no number keeps the default; a fraction rounds half to even.
  store.SaveSetting("Settings", "MainLeft", "left");
  store.SaveSetting("Settings", "MainTop", "12.5");
  store.SaveSetting("Settings", "MainWidth", "1e300");
  const WindowPlacement p = LoadMainWindowPlacement(store);
  EXPECT_EQ(p.left, 1000);
  EXPECT_EQ(p.top, 12);
  EXPECT_EQ(p.width, 6500);
}

TEST(IniSettingsStore, KeepsSectionsTextAndUnicodeAcrossInstances) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string ini = dir.filePath("HalvexDesk.ini").toStdString();
  {
    IniSettingsStore store(ini);
    EXPECT_EQ(store.GetSetting("Settings", "UserName", "fallback"), "fallback");
    store.SaveSetting("Settings", "UserName", "Ana, Maria");
    store.SaveSetting("Settings", "SnapOwner", kDefaultSnapOwner);
    store.SaveSetting("Settings", "Empty", "");
    store.SaveSetting("LastRunTests", "chk16BitsRegisters", "False");
    store.SaveSetting("LastRunTests", "HDDchkSeqReadWrite", "True");
  }
  IniSettingsStore again(ini);
  EXPECT_EQ(again.GetSetting("Settings", "UserName", ""), "Ana, Maria");
  EXPECT_EQ(again.GetSetting("Settings", "SnapOwner", ""), kDefaultSnapOwner);
  EXPECT_EQ(again.GetSetting("Settings", "Empty", "fallback"), "");
  EXPECT_EQ(again.GetSetting("LastRunTests", "chk16BitsRegisters", "True"), "False");
  EXPECT_EQ(again.GetSetting("Settings", "chk16BitsRegisters", "missing"), "missing");
  EXPECT_EQ(again.GetSetting("LastRunTests", "HDDchkSeqReadWrite", ""), "True");

  // The file is a plain INI file with one section per settings section.
  QSettings raw(QString::fromStdString(ini), QSettings::IniFormat);
  EXPECT_EQ(raw.childGroups(), (QStringList{"LastRunTests", "Settings"}));
}

TEST(IniSettingsStore, HandEditedListValueReadsAsText) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("edited.ini");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Settings]\nUserCompany=North, South\n");
  file.close();
  IniSettingsStore store(path.toStdString());
  EXPECT_EQ(store.GetSetting("Settings", "UserCompany", ""), "North, South");
}

}  // namespace
}  // namespace hvx::desk
