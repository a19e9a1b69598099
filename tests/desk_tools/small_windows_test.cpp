// The tip of the day, the two list windows, About and the splash.
#include <QAccessible>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "desk/main/settings_store.h"
#include "desk/tools/file_types.h"
#include "desk/tools/frm_about.h"
#include "desk/tools/frm_list_window.h"
#include "desk/tools/frm_splash.h"
#include "desk/tools/frm_tip.h"
#include "desk/tools/product.h"
#include "desk/tools/system_tools.h"
#include "platform/fakes/recording_ui.h"
#include "runtime/random.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace hvx::desk {
namespace {

using platform::fakes::RecordingUi;
using platform::fakes::ScopedUi;

// Builds the small tool windows against fakes and checks what they show and store: the tip window
// over a tips file and a reader holder, the environment and file-extension list windows over a
// given environment array and type registry, the SystemTools command dispatcher with its modal
// display replaced by a recorder, and the About and splash version labels. RecordingUi, installed
// by ScopedUi for a test's scope, collects message boxes so tests can count warnings. Tips are
// drawn from the runtime random generator, so tests clear seedFromClock and call randomize with a
// fixed seed to make the draws repeat. Fixture files come from HVX_TEST_FIXTURES.
std::string fixtureFolder() { return std::string(std::getenv("HVX_TEST_FIXTURES")) + "/desk_tools"; }

// How wide the text a label draws is, measured on a picture of the label: the span of the
// columns where anything was painted.
int drawnTextWidth(QLabel& label) {
  // Converted to ARGB32 so every pixel compares as one 32-bit value; the top-left pixel is taken
  // as the background, which holds as long as nothing is painted in that corner.
  const QImage picture = label.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QRgb background = picture.pixel(0, 0);
  int left = picture.width(), right = -1;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) != background) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  // With no painted pixel, right stays -1 and left stays the width, giving 0; otherwise the span
  // is inclusive, so columns 3 to 12 give 10.
  return right < left ? 0 : right - left + 1;
}

TEST(TipWindow, ShowsATipWithItsAmpersandAndStoresTheSwitchOnClose) {
  RecordingUi ui;
  ScopedUi scoped(ui);
  MemorySettingsStore store;
  TipReaderHolder readers;
  readers.seedFromClock = false;
  // A fixed seed with seedFromClock off makes the order of tips the same on every run.
  randomize(5);
  frmTip window(store, readers, fixtureFolder());
  ASSERT_TRUE(window.Form_Load());
  EXPECT_TRUE(window.chkStartTips()->isChecked()) << "a missing StartupTips reads as true here";
  EXPECT_FALSE(window.lblTitle()->text().isEmpty());
  // Next is pressed at most 20 times while looking for the tip whose title starts with "Save", so
  // the loop ends even if that tip never comes.
  for (int i = 0; i < 20 && !window.lblTitle()->text().startsWith("Save"); ++i) window.imgNext_Click();
  EXPECT_EQ(window.lblTitle()->text().toStdString(), "Save & print");
  // What the user sees: one "&". The label draws the width of "Save & print", an "&" short of
  // "Save && print" (half an "&" either way for the glyphs' side bearings).
  const QFontMetrics metrics = window.lblTitle()->fontMetrics();
  const int drawn = drawnTextWidth(*window.lblTitle());
  EXPECT_GT(drawn, 0) << "the title drew nothing";
  // one is the advance of the title with a single ampersand; the drawn span must lie within half
  // an ampersand's advance of it, which fails if the label draws the doubled form.
  const int one = metrics.horizontalAdvance("Save & print"), ampersand = metrics.horizontalAdvance('&');
  if (const char* dir = std::getenv("HVX_SHOT_DIR"))   // for a look by hand, when asked for
    window.grab().save(QString::fromStdString(std::string(dir) + "/tip.png"));
  EXPECT_LT(std::abs(drawn - one), ampersand / 2) << "drawn " << drawn << " px, one \"&\" " << one << " px";
  const QString before = window.lblTitle()->text();
  window.imgNext_Click();
  EXPECT_NE(window.lblTitle()->text(), before) << "Next shows another tip";
  EXPECT_TRUE(window.lblTitle()->font().bold());
  window.chkStartTips()->setChecked(false);
  // The close button is found by its object name; closing stores the check box as the text
  // "false".
  window.findChild<QPushButton*>("imgClose")->click();
  EXPECT_EQ(store.GetSetting("Settings", "StartupTips", "?"), "false");
  EXPECT_TRUE(ui.messageBoxes().empty());
}

TEST(TipWindow, OneTipNeverLoopsAndAMissingFileWarnsOnceThenReadingFails) {
  RecordingUi ui;
  ScopedUi scoped(ui);
  MemorySettingsStore store;
  hvx::testsupport::TempFolder folder("hvx-tips");
  // The file declares one tip and holds one, so each Next can only draw that same tip again.
  hvx::testsupport::WriteFile(folder.path() + "/tips.txt", "<TIPSNO>1</TIPSNO>\n<TIPTITLE>\nOnly\n</TIPTITLE>\n<TIPTEXT>\nOne\n</TIPTEXT>\n");
  TipReaderHolder one;
  one.seedFromClock = false;
  frmTip single(store, one, folder.path());
  ASSERT_TRUE(single.Form_Load());
  single.imgNext_Click();   // returns although no other tip exists
  EXPECT_EQ(single.lblTitle()->text(), "Only");

  TipReaderHolder missing;
  missing.seedFromClock = false;
  // missing is one holder shared by two windows: the first Form_Load fails to open the file and
  // shows one message box; the second reuses the holder's reader and fails at reading instead.
  frmTip first(store, missing, folder.path() + "/none");
  EXPECT_FALSE(first.Form_Load());
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, "Error opening tips file.Cannot open file " + folder.path() + "/none/tips.txt.");
  EXPECT_EQ(ui.messageBoxes()[0].title, "Halvex");
  frmTip second(store, missing, folder.path() + "/none");
  EXPECT_FALSE(second.Form_Load());
  EXPECT_EQ(ui.messageBoxes().back().text, "Error reading tip.") << "the reader is kept for the run";
}

TEST(ListWindows, EnvironmentInStoredOrderAndExtensionsWithTheirTypes) {
  // The second entry has two '=' signs; only the first splits name from value, and rows keep the
  // array's order rather than sorting by name.
  char a[] = "Z_FIRST=1", b[] = "A_SECOND=x=y";
  char* env[] = {a, b, nullptr};
  frmEnvironmentVars vars(nullptr, env);
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(vars.rows(), (std::vector<P>{{"Z_FIRST", "1"}, {"A_SECOND", "x=y"}}));
  EXPECT_EQ(vars.windowTitle(), "Environment Variables");
  EXPECT_EQ(vars.listView()->headerItem()->text(1), "Value");

  // Two types, only png with a default application; rows drop the "*." of the glob and show the
  // application in parentheses after the type.
  const FileTypeRegistry types = FileTypeRegistry::fromTexts({"50:text/plain:*.txt\n50:image/png:*.png\n"},
                                                             {"[Default Applications]\nimage/png=viewer.desktop\n"});
  frmFileExtensions extensions(nullptr, &types);
  EXPECT_EQ(extensions.rows(), (std::vector<P>{{"txt", "text/plain"}, {"png", "image/png (viewer.desktop)"}}));
  EXPECT_EQ(extensions.listView()->headerItem()->text(1), "Object / Program");
}

// A screen reader names each list by the label above it, as a sighted user reads it.
TEST(ListWindows, ReaderNamesEachListByItsLabel) {
  char a[] = "A=1";
  char* env[] = {a, nullptr};
  frmEnvironmentVars vars(nullptr, env);
  const FileTypeRegistry types = FileTypeRegistry::fromTexts({"50:text/plain:*.txt\n"}, {""});
  frmFileExtensions extensions(nullptr, &types);
  struct Case {
    ListWindow* window;
    const char* label;
  };
  for (const Case& c : {Case{&vars, "List of environment variables"},
                        Case{&extensions, "List of file extensions and associatted programs"}}) {
    // Each ListWindow gives its list view; its accessible name must equal the label text exactly.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(c.window->listView());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name).toStdString(), c.label);
  }
}

// The Tools and Help commands of the main window open their windows.
TEST(SystemToolsCommands, EachCommandOpensItsWindow) {
  RecordingUi ui;
  ScopedUi scoped(ui);
  hvx::testsupport::TempFolder home("hvx-tools-home");
  // Every XDG data and config folder points at a fresh temporary folder, so the file-extensions
  // window reads no types from the running desktop.
  const hvx::testsupport::ScopedEnv xdgData("XDG_DATA_HOME", home.path().c_str());
  const hvx::testsupport::ScopedEnv xdgDirs("XDG_DATA_DIRS", home.path().c_str());
  const hvx::testsupport::ScopedEnv xdgConfig("XDG_CONFIG_HOME", home.path().c_str());
  MemorySettingsStore store;
  SystemTools::Services services;
  services.settings = &store;
  services.programFolder = fixtureFolder();
  std::vector<std::string> shown;
  // showModal is replaced so no window blocks; each opened window is recorded by its object name,
  // in opening order.
  services.links.showModal = [&shown](QWidget& window) { shown.push_back(window.objectName().toStdString()); };
  SystemTools tools(services);
  tools.tipReader().seedFromClock = false;
  using C = MainCommand;
  for (C command : {C::kToolsOptions, C::kToolsCleanup, C::kToolsEnvironmentVars, C::kToolsFileExtensions,
                    C::kHelpAbout})
    EXPECT_TRUE(tools.run(command, nullptr));
  // run returns false for a command outside the tools, and records no window for it.
  EXPECT_FALSE(tools.run(C::kBatchFull, nullptr)) << "not one of the system tools";
  // showTip and showNetcardOptions open the tip window and the Options dialog, the last two names
  // recorded.
  tools.showTip(nullptr, true);
  tools.showNetcardOptions(nullptr);
  EXPECT_EQ(shown, (std::vector<std::string>{"frmOptions", "frmCleanupTools", "frmEnvironmentVars",
                                             "frmFileExtensions", "frmAbout", "frmTip", "frmOptions"}));
  EXPECT_TRUE(ui.messageBoxes().empty());
}

TEST(AboutAndSplash, ShowTheNameAndVersion) {
  // With no argument versionText gives the built-in version; given three numbers it joins them
  // with dots after "Version ".
  EXPECT_EQ(versionText(), "Version 3.5.3");
  EXPECT_EQ(versionText({3, 5, 0}), "Version 3.5.0");
  EXPECT_EQ(versionText({10, 5, 12}), "Version 10.5.12");
  frmAbout about;
  EXPECT_EQ(about.windowTitle(), "About Halvex Pro With Quorvane for Windows");
  EXPECT_EQ(about.lblVersion()->text(), "Version 3.5.3");
  // A screen reader reads the labels of a dialog that opens when they have three words or more.
  QAccessibleInterface* version = QAccessible::queryAccessibleInterface(about.lblVersion());
  ASSERT_NE(version, nullptr);
  const QString heard = version->text(QAccessible::Name);
  EXPECT_TRUE(heard.endsWith(QLatin1String("Version 3.5.3"))) << heard.toStdString();
  // The accessible name, split on spaces, must have at least three words; the two-word version
  // label alone would fail.
  EXPECT_GE(heard.split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 3) << heard.toStdString();
  frmSplash splash;
  EXPECT_EQ(splash.lblVersion()->text(), "Version 3.5.3");
  EXPECT_EQ(splash.lblVersion()->font().family(), "Verdana");
}

}  // namespace
}  // namespace hvx::desk
