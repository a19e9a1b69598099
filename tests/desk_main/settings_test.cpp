// Settings store and the loaders of the global settings and the window placement.
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>

#include "desk/main/global_settings.h"
#include "desk/main/settings_store.h"
#include "platform/fakes/recording_ui.h"

namespace hvx::desk {
namespace {

// The record starts with stale text in two fields, so the test shows that the loaders overwrite
// every field even when the store holds nothing. The snapshot fields then get fixed default text
// instead of empty text.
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
  // Each of the 20 passes appends the same two bytes, so the expected owner default is 40 bytes
  // and is compared byte for byte.
  for (int i = 0; i < 20; ++i) dots += "\xC2\xB7";
  EXPECT_EQ(record.SnapOwner, dots);
  // The rating default opens and closes with the separator and holds 20 numbers between 21
  // separators. A loader default without the leading or trailing separator fails here.
  EXPECT_EQ(record.SnapRating,
            "\xC2\xB7" "500\xC2\xB7" "600\xC2\xB7" "700\xC2\xB7" "1500\xC2\xB7" "1000\xC2\xB7" "2000\xC2\xB7"
            "3000\xC2\xB7" "4000\xC2\xB7" "128\xC2\xB7" "256\xC2\xB7" "512\xC2\xB7" "1024\xC2\xB7" "30\xC2\xB7"
            "60\xC2\xB7" "120\xC2\xB7" "250\xC2\xB7" "8\xC2\xB7" "32\xC2\xB7" "64\xC2\xB7" "256\xC2\xB7");
  // Twenty characters, all '1', the same count as the dots of the owner default.
  EXPECT_EQ(record.SnapContent, "11111111111111111111");
}

// Each key gets a value that names the key. A loader that reads one key into another field then
// fails with a value that points to the wrong key.
TEST(GlobalSettingsLoaders, EachKeyLandsInItsOwnFieldAndStoredEmptyStaysEmpty) {
  MemorySettingsStore store;
  // Pointers to members let one table of nineteen entries drive both the saves and the checks, so
  // a key and its field cannot drift apart between the two loops.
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
  // Every value goes into "Settings", and none is read until both loaders have run.
  for (const auto& [key, field] : keys) store.SaveSetting("Settings", key, std::string("value of ") + key);
  // A value in the other section must not leak into the record.
  store.SaveSetting("LastRunTests", "UserName", "wrong section");
  // A fresh record: a field that neither loader sets stays as it started and fails the comparison.
  GlobalSettingsRecord record;
  LoadGlobalSettings(store, record);
  LoadSnapshotSettings(store, record);
  for (const auto& [key, field] : keys) EXPECT_EQ(record.*field, std::string("value of ") + key) << key;

  // A stored empty value must win over the default. If empty were taken as missing, SnapOwner
  // would come back as the forty bytes of dots.
  store.SaveSetting("Settings", "SnapOwner", "");
  store.SaveSetting("Settings", "StartupWizard", "");
  // The record still holds the "value of" texts from the first load, so this load also shows that
  // an empty stored value replaces old text.
  LoadGlobalSettings(store, record);
  LoadSnapshotSettings(store, record);
  EXPECT_EQ(record.SnapOwner, "");
  EXPECT_EQ(record.StartupWizard, "");
}

// The fields run in the order left, top, width and height, as the checks on p.left, p.top and
// p.width below show.
TEST(WindowPlacementSettings, DefaultsStoredTextAndDamagedEntries) {
  MemorySettingsStore store;
  EXPECT_EQ(LoadMainWindowPlacement(store), (WindowPlacement{1000, 1000, 6500, 6500}));
  // Values are stored as decimal text, and the load reads that text back into numbers.
  SaveMainWindowPlacement(store, {15, 30, 9000, 7200});
  EXPECT_EQ(store.GetSetting("Settings", "MainLeft", ""), "15");
  EXPECT_EQ(store.GetSetting("Settings", "MainHeight", ""), "7200");
  EXPECT_EQ(LoadMainWindowPlacement(store), (WindowPlacement{15, 30, 9000, 7200}));
  // Text that is no number keeps the default; a fraction rounds half to even.
  store.SaveSetting("Settings", "MainLeft", "left");
  // 12.5 lies halfway, and rounding half to even gives 12. Rounding half up would give 13 and
  // fail.
  store.SaveSetting("Settings", "MainTop", "12.5");
  // 1e300 parses as a number but does not fit an int, so width falls back to 6500 instead of being
  // clamped.
  store.SaveSetting("Settings", "MainWidth", "1e300");
  // Each field falls back on its own: one damaged entry leaves the stored top and height in place.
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
    // The inner scope destroys the store before `again` opens the file. With no sync call, the
    // values must reach the disk by the time the store is destroyed.
    IniSettingsStore store(ini);
    // A key that is not stored returns the caller's fallback.
    EXPECT_EQ(store.GetSetting("Settings", "UserName", "fallback"), "fallback");
    // The comma must come back as one piece of text after the round trip through the INI file.
    store.SaveSetting("Settings", "UserName", "Ana, Maria");
    store.SaveSetting("Settings", "SnapOwner", kDefaultSnapOwner);
    store.SaveSetting("Settings", "Empty", "");
    store.SaveSetting("LastRunTests", "chk16BitsRegisters", "False");
    store.SaveSetting("LastRunTests", "HDDchkSeqReadWrite", "True");
  }
  IniSettingsStore again(ini);
  EXPECT_EQ(again.GetSetting("Settings", "UserName", ""), "Ana, Maria");
  EXPECT_EQ(again.GetSetting("Settings", "SnapOwner", ""), kDefaultSnapOwner);
  // A stored empty value is returned as empty, not replaced by the fallback.
  EXPECT_EQ(again.GetSetting("Settings", "Empty", "fallback"), "");
  EXPECT_EQ(again.GetSetting("LastRunTests", "chk16BitsRegisters", "True"), "False");
  // Keys are per section: the key saved under "LastRunTests" does not exist in "Settings".
  EXPECT_EQ(again.GetSetting("Settings", "chk16BitsRegisters", "missing"), "missing");
  EXPECT_EQ(again.GetSetting("LastRunTests", "HDDchkSeqReadWrite", ""), "True");

  // The file is a plain INI file with one section per settings section.
  QSettings raw(QString::fromStdString(ini), QSettings::IniFormat);
  // Exactly these two groups and no others, compared in the order QSettings lists them.
  EXPECT_EQ(raw.childGroups(), (QStringList{"LastRunTests", "Settings"}));
}

TEST(IniSettingsStore, HandEditedListValueReadsAsText) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("edited.ini");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The value has no quotes, unlike what QSettings writes itself for a comma. QSettings alone
  // would read it as a list of two items.
  file.write("[Settings]\nUserCompany=North, South\n");
  file.close();
  IniSettingsStore store(path.toStdString());
  // The store must still return the text of the line as written.
  EXPECT_EQ(store.GetSetting("Settings", "UserCompany", ""), "North, South");
}

// A settings file the program cannot use is moved aside with a message, never rewritten nor
// waited on; the program starts with its defaults and a fresh file.
TEST(IniSettingsStore, AnUnusableFileIsMovedAsideWithAMessage) {
  // The fixed seed makes the garbage the same on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  // Exactly 1048576 bytes, one less than the "too large" case. The garbage is therefore rejected
  // for its content, not for its size.
  std::string garbage(1 << 20, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  const struct {
    const char* name;
    std::string content;
    bool fifo;
    const char* reason;
  } cases[] = {
      {"garbage", garbage, false, "it is not text"},
      {"too large", std::string((1 << 20) + 1, 'a'), false, "it is larger than 1048576 bytes"},
      {"not ini", "[Settings]\nUserName=Ana\nthis is no setting\n", false, "line 3 is no setting"},
      {"fifo", "", true, "it is not a regular file"},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string ini = dir.filePath("HalvexDesk.ini").toStdString();
    // Opening a FIFO that has no writer for reading would block. The two-second check below
    // catches a store that does so.
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
    } else {
      std::ofstream(ini, std::ios::binary) << c.content;
    }
    platform::fakes::RecordingUi ui;
    platform::fakes::ScopedUi scoped(ui);
    // Time is taken before construction, because the store must judge and move the file without
    // waiting on it.
    const auto start = std::chrono::steady_clock::now();
    {
      IniSettingsStore store(ini);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
      ASSERT_FALSE(store.setAside().empty()) << c.name;
      // rfind at position 0 is a prefix test: the new name is the full path followed by ".bad-".
      EXPECT_EQ(store.setAside().rfind(ini + ".bad-", 0), 0u) << store.setAside();
      // Nothing of the moved file is read, so the caller's default comes back.
      EXPECT_EQ(store.GetSetting("Settings", "UserName", "default"), "default") << c.name;
      ASSERT_EQ(ui.messageBoxes().size(), 1u) << c.name;
      EXPECT_EQ(ui.messageBoxes()[0].text, "The settings file " + ini + " could not be used: " + c.reason +
                                               ".\n\nIt was moved to " + store.setAside() +
                                               " and the program starts with its default settings.");
      EXPECT_EQ(ui.messageBoxes()[0].icon, platform::MessageIcon::kExclamation);
      // A FIFO has no content to compare, so only regular files are checked to have moved
      // unchanged.
      if (!c.fifo) {
        std::ifstream moved(store.setAside(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(moved), {}), c.content) << c.name;
      }
      // The save goes into a fresh file at the original path.
      store.SaveSetting("Settings", "UserName", "Ana");
    }
    // A fresh file in its place, and the next start says nothing.
    IniSettingsStore again(ini);
    EXPECT_EQ(again.GetSetting("Settings", "UserName", ""), "Ana") << c.name;
    EXPECT_TRUE(again.setAside().empty());
    // The same recorder is still in place, so a second box from the clean start would show up
    // here.
    EXPECT_EQ(ui.messageBoxes().size(), 1u) << c.name;
  }
}

// QSettings writes under the lock file "<name>.lock" and waits as long as that stands: a
// folder, a FIFO or a link that leads nowhere of that name would hold the program for ever after
// its window closes, with the settings never written. Such a lock file is set aside with a message, and the settings are
// written. The store lives on a thread of its own here, so that a fault fails the test
// (after the FIFO or folder is taken away) instead of hanging it.
TEST(IniSettingsStore, AnOddLockFileIsSetAsideAndTheSettingsAreWritten) {
  namespace fs = std::filesystem;
  enum class Kind { kFolder, kFifo, kDanglingLink };
  const struct {
    const char* name;
    Kind kind;
    const char* reason;
  } cases[] = {{"folder", Kind::kFolder, "it is not a regular file"},
               {"fifo", Kind::kFifo, "it is not a regular file"},
               {"link that leads nowhere", Kind::kDanglingLink, "it is a link that leads nowhere"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string ini = dir.filePath("HalvexDesk.ini").toStdString();
    const std::string lock = ini + ".lock";
    // The folder "gone" is never created. The link therefore dangles, and nothing can appear at
    // its target unless something creates that folder.
    const std::string nowhere = dir.filePath("gone/HalvexDesk.ini.lock").toStdString();
    std::ofstream(ini) << "[Settings]\nUserName=Ana\n";
    if (c.kind == Kind::kFifo) {
      ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    } else if (c.kind == Kind::kFolder) {
      fs::create_directory(lock);
      std::ofstream(lock + "/kept") << "x";
    } else {
      fs::create_symlink(nowhere, lock);
    }
    platform::fakes::RecordingUi ui;
    platform::fakes::ScopedUi scoped(ui);
    // The store runs on its own thread, so the main thread can stop waiting after a bounded time
    // even if the store blocks on the lock.
    auto session = std::async(std::launch::async, [&] {
      IniSettingsStore store(ini);
      store.SaveSetting("Settings", "UserName", "Maria");
    });
    // After 30 seconds without an end, the test records a failure and takes the lock away instead
    // of hanging.
    if (session.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the store waits on its lock file";
      fs::remove_all(lock);
      for (int i = 0; i < 2; ++i) ::close(::open(lock.c_str(), O_WRONLY | O_NONBLOCK));
    }
    // get() waits for the thread to end and rethrows anything the session threw.
    session.get();
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    const std::string text = ui.messageBoxes()[0].text;
    const std::string movedTo = "It was moved to ", saved = " and the settings are saved.";
    ASSERT_NE(text.find(movedTo), std::string::npos) << text;
    ASSERT_NE(text.find(saved), std::string::npos) << text;
    // The suffix after ".bad-" is not known in advance, so the new path is cut out of the message
    // between the two fixed phrases.
    const size_t from = text.find(movedTo) + movedTo.size();
    const std::string aside = text.substr(from, text.find(saved) - from);
    EXPECT_EQ(aside.rfind(lock + ".bad-", 0), 0u) << aside;
    EXPECT_EQ(text, "The settings lock file " + lock + " could not be used: " + c.reason + ".\n\n" + movedTo + aside +
                        saved);
    switch (c.kind) {
      case Kind::kFifo: EXPECT_TRUE(fs::is_fifo(aside)) << "kept as it was"; break;
      case Kind::kFolder: EXPECT_TRUE(fs::exists(aside + "/kept")) << "kept as it was"; break;
      case Kind::kDanglingLink:
        EXPECT_TRUE(fs::is_symlink(aside) && fs::read_symlink(aside) == nowhere) << "kept as it was";
        // symlink_status does not follow links, so this checks that nothing of any kind exists at
        // the link's target.
        EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << "nothing made where it leads";
        break;
    }
    // A new store on the main thread reads what the session thread saved.
    IniSettingsStore again(ini);
    EXPECT_EQ(again.GetSetting("Settings", "UserName", ""), "Maria");
  }
}

}  // namespace
}  // namespace hvx::desk
