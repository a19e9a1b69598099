// The focus mark in the tools' windows as a keyboard user sees it: every control Tab reaches, on
// every page, rings itself by 3:1 or more when it takes the keyboard, whichever way it came; and
// the mark a window opens with is the one Tab and Shift+Tab bring back.
#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "cleanup/cleanup_library.h"
#include "desk/main/settings_store.h"
#include "desk/remote/cevent.h"
#include "desk/remote/cremote.h"
#include "desk/remote/frm_run_mode.h"
#include "desk/testrun/pickers/frm_log.h"
#include "desk/testrun/pickers/pickers.h"
#include "desk/tools/file_types.h"
#include "desk/tools/frm_about.h"
#include "desk/tools/frm_cleanup_tools.h"
#include "desk/tools/frm_list_window.h"
#include "desk/tools/frm_options.h"
#include "desk/tools/frm_tip.h"
#include "desk/tools/frm_wizard.h"
#include "desk/tools/tip_file.h"
#include "platform/fakes/recording_ui.h"
#include "platform/qt/focus_mark.h"
#include "tests/support/focus_mark_probe.h"

namespace hvx::desk {
namespace {

using platform::fakes::RecordingUi;
using platform::fakes::ScopedUi;

constexpr int kActivationMs = 30000;

// Every line a cleanup list can hold is empty here; the lists show with no line.
class NoCleanup final : public cleanup::ICleanupLibrary {
 public:
  int32_t GetAddRemovePrograms(char*, int32_t* a, char*, int32_t* b, char*, int32_t* c) override {
    *a = *b = *c = 0;
    return 1;
  }
  int32_t GetInvalidStartMenuShortcuts(char*, int32_t* a, char*, int32_t* b) override {
    *a = *b = 0;
    return 1;
  }
  int32_t DeleteInvalidARP(const std::string&, int32_t) override { return 0; }
  int32_t DeleteInvalidShortcut(const std::string&) override { return 0; }
};

struct Window {
  const char* name;
  std::function<std::unique_ptr<QDialog>()> make;
  std::function<QTabBar*(QDialog&)> strip;   // the window's tab strip, when it has pages
};

class FocusMark : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::qt::useProgramFocusMark();
    QApplication::setCursorFlashTime(0);   // a caret that does not blink between two pictures
  }

  std::vector<Window> windows() {
    std::vector<Window> all = {
        {"Options", [this] { return std::unique_ptr<QDialog>(new frmOptions(store_)); },
         [](QDialog& d) { return static_cast<frmOptions&>(d).tbsOptions(); }},
        {"Cleanup Tools",
         [this] {
           frmCleanupTools::Services services;
           services.library = &library_;
           return std::unique_ptr<QDialog>(new frmCleanupTools(std::move(services)));
         },
         [](QDialog& d) { return static_cast<frmCleanupTools&>(d).tabCleanupTools(); }},
        {"About", [] { return std::unique_ptr<QDialog>(new frmAbout); }, nullptr},
        {"Tip of the day",
         [this] {
           auto tip = std::make_unique<frmTip>(store_, tips_, std::string(std::getenv("HVX_TEST_FIXTURES")) + "/desk_tools");
           tip->Form_Load();
           return std::unique_ptr<QDialog>(std::move(tip));
         },
         nullptr},
        {"Environment Variables", [] { return std::unique_ptr<QDialog>(new frmEnvironmentVars); }, nullptr},
        {"File Extensions",
         [] {
           static const FileTypeRegistry none;
           return std::unique_ptr<QDialog>(new frmFileExtensions(nullptr, &none));
         },
         nullptr},
        {"Run mode", [this] { return std::unique_ptr<QDialog>(new remote::frmRunMode(remote_)); }, nullptr},
        {"Drive Selection", [] { return std::unique_ptr<QDialog>(new frmSelectDrive(nullptr)); }, nullptr},
        {"Network card selection", [] { return std::unique_ptr<QDialog>(new frmSelectNetcard); }, nullptr},
        {"Log viewer", [] { return std::unique_ptr<QDialog>(new frmLog); }, nullptr},
    };
    for (int index : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})
      all.push_back({wizardNames_[index - 1], [this, index] { return wizardPage(index); }, nullptr});
    return all;
  }

  std::unique_ptr<QDialog> wizardPage(int index) {
    wizard_.settings = &store_;
    auto page = std::make_unique<frmWizardPage>(index, wizard_);
    page->Form_Load();
    return page;
  }

  static ::testing::AssertionResult shownActive(QWidget& window) {
    window.show();
    window.activateWindow();
    if (QTest::qWaitForWindowActive(&window, kActivationMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window never became active";
  }

  RecordingUi ui_;
  ScopedUi scoped_{ui_};
  MemorySettingsStore store_;
  NoCleanup library_;
  TipReaderHolder tips_;
  WizardContext wizard_;
  remote::CEvent event_;
  remote::CRemote remote_{event_};
  const char* wizardNames_[12] = {"Wizard page 1", "Wizard page 2",  "Wizard page 3",  "Wizard page 4",
                                  "Wizard page 5", "Wizard page 6",  "Wizard page 7",  "Wizard page 8",
                                  "Wizard page 9", "Wizard page 10", "Wizard page 11", "Wizard page 12"};
};

// Each control of a window, on each of its pages, taking the keyboard by Tab, by a click and by
// the window's own choice: the mark is a full ring of pixels changed by 3:1 or more, and the
// current line of a list or tree is ringed too.
TEST_F(FocusMark, EveryControlOfEveryWindowRingsItselfWhenItTakesTheKeyboard) {
  for (const Window& w : windows()) {
    SCOPED_TRACE(w.name);
    std::unique_ptr<QDialog> dialog = w.make();
    ASSERT_TRUE(shownActive(*dialog));
    QTabBar* strip = w.strip ? w.strip(*dialog) : nullptr;
    const int pages = strip ? strip->count() : 1;
    for (int page = 0; page < pages; ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      if (strip) strip->setCurrentIndex(page);
      EXPECT_GT(testsupport::expectEveryControlRinged(dialog.get()), 0) << "no control takes the keyboard";
    }
    dialog->reject();
  }
}

// The window opens with the mark that Tab and Shift+Tab (back to the same control) show: the
// opening counts as the keyboard's move.
TEST_F(FocusMark, AWindowOpensWithTheMarkTheKeysShow) {
  for (const Window& w : windows()) {
    SCOPED_TRACE(w.name);
    std::unique_ptr<QDialog> dialog = w.make();
    ASSERT_TRUE(shownActive(*dialog));
    ASSERT_NE(QApplication::focusWidget(), nullptr) << "the window opens with no control holding the keyboard";
    SCOPED_TRACE(testsupport::describe(QApplication::focusWidget()));
    EXPECT_EQ(testsupport::pixelsTabAndBackChange(dialog.get()), 0);
    dialog->reject();
  }
}

// A current line that is also selected keeps its ring against the selection's colour, on each
// row of a list, with the selection shown as the window's active colours show it.
TEST_F(FocusMark, ASelectedCurrentLineIsRingedOnItsSelectionColour) {
  char a[] = "ALPHA=1", b[] = "BETA=2", c[] = "GAMMA=3";
  char* environment[] = {a, b, c, nullptr};
  frmEnvironmentVars window(nullptr, environment);
  ASSERT_TRUE(shownActive(window));
  QTreeWidget* list = window.listView();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    list->setCurrentItem(list->topLevelItem(row));
    ASSERT_TRUE(list->topLevelItem(row)->isSelected());
    const testsupport::SeenMark line = testsupport::seenCurrentLine(list);
    EXPECT_GE(line.changed, line.needed);
  }
  window.reject();
}

}  // namespace
}  // namespace hvx::desk
