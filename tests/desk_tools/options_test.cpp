// The Options dialog over a settings store: what it loads, what it stores, its tabs.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <gtest/gtest.h>

#include <cstdlib>

#include "desk/main/global_settings.h"
#include "desk/main/settings_store.h"
#include "desk/tools/frm_options.h"
#include "desk/pages/snapshot/snapshot_settings.h"

namespace hvx::desk {
namespace {

// Drives the Options dialog against an in-memory settings store. Each test builds a store, opens a
// frmOptions on it and calls Form_Load to fill the boxes. It then edits boxes through the dialog's
// indexed accessors, presses Apply, OK or Cancel, and reads the store back. The owner setting is
// one string of fields joined by the snapshot separator, held here in D, so expected strings are
// built with D and checked with splitSnapLeadingFields. EnabledTabs and selectTab choose the tabs
// and the shown frame, and a second dialog on the same store shows what a reopen reads.
const std::string D(kSnapSeparator);

// Calls one indexed box accessor of the dialog, through a member-function pointer, for indexes 0
// to count-1 and collects the texts, so a whole row of boxes compares with one vector.
std::vector<std::string> texts(frmOptions& d, QLineEdit* (frmOptions::*box)(int) const, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(((d).*box)(i)->text().toStdString());
  return out;
}

TEST(Options, FirstStartShowsDefaultsAndApplyStoresAllKeys) {
  MemorySettingsStore store;
  frmOptions dialog(store);
  dialog.Form_Load();
  // An empty store gives empty user and owner boxes but the stock rating values, in box order.
  EXPECT_EQ(texts(dialog, &frmOptions::txtUser, 11), std::vector<std::string>(11, ""));
  EXPECT_EQ(texts(dialog, &frmOptions::txtOwner, 13), std::vector<std::string>(13, ""));
  EXPECT_EQ(texts(dialog, &frmOptions::txtRatings, 20),
            (std::vector<std::string>{"500", "600", "700", "1500", "1000", "2000", "3000", "4000", "128", "256", "512",
                                      "1024", "30", "60", "120", "250", "8", "32", "64", "256"}));
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(dialog.chkSnapshot(i)->isChecked());
  // An empty setting runs the wizard at start, and the box says so: OK keeps it running.
  EXPECT_TRUE(dialog.chkWizard()->isChecked());
  // With no EnabledTabs call the dialog has all seven tabs and opens on frame 1.
  EXPECT_EQ(dialog.visibleFrame(), 1);
  EXPECT_EQ(dialog.tbsOptions()->count(), 7);

  // The edits cover each storing rule: user boxes keep their blanks, path boxes are trimmed, and
  // an owner field is trimmed with a separator typed inside it stored as a dot.
  dialog.txtUser(0)->setText(" Ann ");
  dialog.txtNetcardTests(2)->setText("  /srv/share/in.bin ");
  dialog.txtOwner(0)->setText(QString::fromStdString(" Halvex" + D + "Ltd "));
  dialog.txtOwner(12)->setText("Tech");
  dialog.txtRatings(3)->setText("");
  dialog.chkSnapshot(1)->setChecked(false);
  dialog.imgApply()->click();
  EXPECT_EQ(store.GetSetting("Settings", "UserName", "?"), " Ann ") << "user fields as typed";
  EXPECT_EQ(store.GetSetting("Settings", "NetcardWriteIn", "?"), "/srv/share/in.bin") << "paths trimmed";
  EXPECT_EQ(store.GetSetting("Settings", "UserEmail", "?"), "");
  EXPECT_EQ(store.GetSetting("Settings", "StartupWizard", "?"), "1");
  const std::string owner = store.GetSetting("Settings", "SnapOwner", "?");
  // The stored owner string starts with D and closes each of the 13 fields with D: field 0, an
  // empty field 1, eleven more separators closing fields 1 to 11, then "Tech" and its D, 14
  // separators in all.
  EXPECT_EQ(owner, D + "Halvex.Ltd" + D + std::string() + [] {
    std::string s;
    for (int i = 0; i < 11; ++i) s += D;
    return s;
  }() + "Tech" + D);
  EXPECT_EQ(splitSnapLeadingFields(owner, 13).at(12), "Tech") << "a separator typed in a field does not shift the others";
  // SnapContent holds one '1' or '0' per snapshot box in box order, so unchecking box 1 turns the
  // second character to '0'.
  EXPECT_EQ(store.GetSetting("Settings", "SnapContent", "?"), "10111111111111111111");
  // Apply also updates the in-process GlobalSettings copy, not only the store.
  EXPECT_EQ(GlobalSettings().SnapOwner, owner);

  // Reopened: the empty rating reads "0"; Cancel after an Apply keeps what was applied.
  frmOptions again(store);
  again.Form_Load();
  EXPECT_EQ(again.txtRatings(3)->text(), "0");
  EXPECT_EQ(again.txtOwner(12)->text(), "Tech");
  again.txtUser(0)->setText("Bob");
  again.imgCancel()->click();
  EXPECT_EQ(store.GetSetting("Settings", "UserName", "?"), " Ann ");
}

TEST(Options, WizardBoxOffOnlyForZero) {
  for (const char* stored : {"0", "1", "", "yes"}) {
    MemorySettingsStore store;
    store.SaveSetting("Settings", "StartupWizard", stored);
    frmOptions dialog(store);
    dialog.Form_Load();
    // Only the exact string "0" clears the box; empty and non-numeric values check it, and OK then
    // writes "1" or "0" back in place of what was stored.
    EXPECT_EQ(dialog.chkWizard()->isChecked(), std::string(stored) != "0") << stored;
    dialog.imgOK()->click();
    EXPECT_EQ(store.GetSetting("Settings", "StartupWizard", "?"), std::string(stored) == "0" ? "0" : "1");
  }
}

TEST(Options, OneTabAndShortStoredValues) {
  MemorySettingsStore store;
  // An owner string without its leading separator and with two fields, and a content string with
  // every box off.
  store.SaveSetting("Settings", "SnapOwner", "abc" + D + "def" + D);
  store.SaveSetting("Settings", "SnapContent", "00000000000000000000");
  frmOptions dialog(store);
  // EnabledTabs runs before Form_Load and leaves only the Computer/Technician tab, whose frame is
  // number 4; selecting its single tab, index 0, keeps frame 4.
  dialog.EnabledTabs(4);
  dialog.Form_Load();
  ASSERT_EQ(dialog.tbsOptions()->count(), 1);
  EXPECT_EQ(dialog.tbsOptions()->tabText(0), "Computer/Technician");
  EXPECT_EQ(dialog.visibleFrame(), 4);
  dialog.selectTab(0);
  EXPECT_EQ(dialog.visibleFrame(), 4);
  // The first character of the stored owner string is taken as the leading separator, so the "a"
  // is dropped and field 0 reads "bc".
  EXPECT_EQ(dialog.txtOwner(0)->text(), "bc");
  EXPECT_EQ(dialog.txtOwner(1)->text(), "def");
  EXPECT_TRUE(dialog.chkSnapshot(0)->isChecked()) << "loading stopped at the missing separator";
  dialog.imgOK()->click();
  EXPECT_EQ(store.GetSetting("Settings", "SnapContent", "?"), std::string(20, '1')) << "hidden tabs are stored as loaded";
  // Stored back, the owner string again splits into all 13 fields though only two were loaded.
  EXPECT_EQ(splitSnapLeadingFields(store.GetSetting("Settings", "SnapOwner", ""), 13).size(), 13u);

  // The network boxes' way in: all tabs, opened on the second.
  frmOptions net(store);
  // selectTab without a Form_Load still shows all seven tabs; tab index 1 shows frame 2, one past
  // the index, as tab 0 showed frame 1.
  net.selectTab(1);
  EXPECT_EQ(net.tbsOptions()->count(), 7);
  EXPECT_EQ(net.visibleFrame(), 2);
}

TEST(Options, BrowseKeepsTheTextWhenCancelled) {
  MemorySettingsStore store;
  std::optional<std::string> answer;
  std::string offered;
  // The third argument stands in for the browse dialog: it gets the box's current text and returns
  // an empty optional for Cancel or the path chosen.
  frmOptions dialog(store, nullptr, [&](QWidget*, const std::string& name) {
    offered = name;
    return answer;
  });
  dialog.Form_Load();
  dialog.txtNetcardTests(1)->setText("/tmp/old");
  // Browse offers the box's text; with an empty answer the box keeps its text.
  dialog.cmdBrowse(1)->click();
  EXPECT_EQ(offered, "/tmp/old");
  EXPECT_EQ(dialog.txtNetcardTests(1)->text(), "/tmp/old");
  answer = "/tmp/new";
  dialog.cmdBrowse(1)->click();
  EXPECT_EQ(dialog.txtNetcardTests(1)->text(), "/tmp/new");
}

// The seven tabs side by side, each whole, without scroll arrows: the dialog is as wide as the
// strip needs in the font it is shown with.
TEST(Options, EveryTabOfTheStripShows) {
  MemorySettingsStore store;
  frmOptions dialog(store);
  // The dialog is shown so that the strip, frames and buttons get their laid-out geometry.
  dialog.show();
  QTabBar* strip = dialog.tbsOptions();
  ASSERT_EQ(strip->count(), 7);
  EXPECT_TRUE(dialog.rect().contains(strip->geometry()));
  for (int i = 0; i < strip->count(); ++i) {
    const QRect tab = strip->tabRect(i);
    EXPECT_TRUE(strip->rect().contains(tab)) << strip->tabText(i).toStdString() << " lies outside the strip";
    // Each tab must be at least as wide as its caption in the strip's font, so no caption is cut
    // short.
    EXPECT_GE(tab.width(), strip->fontMetrics().horizontalAdvance(strip->tabText(i))) << strip->tabText(i).toStdString();
  }
  if (const char* dir = std::getenv("HVX_SHOT_DIR"))   // for a look by hand, when asked for
    dialog.grab().save(QString::fromStdString(std::string(dir) + "/options.png"));
  // The frames and buttons follow the width.
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(dialog.rect().contains(dialog.fraOptions(i)->geometry())) << i;
  EXPECT_TRUE(dialog.rect().contains(dialog.imgApply()->geometry()));
  // Frame 0 sits clear of the strip rather than under it.
  EXPECT_FALSE(dialog.fraOptions(0)->geometry().intersects(strip->geometry()));
  // reject closes the shown dialog without storing anything.
  dialog.reject();
}

}  // namespace
}  // namespace hvx::desk
