// The tools' windows driven by keys alone, as a keyboard user drives them: every page of a tab
// strip shown by the keys a tab widget answers, a list's details following its current line,
// and every dialog's standard keys (Return, Escape, the first field at open). Each table holds
// one line per window, so a new window is one more line.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
#include "platform/item_list.h"

namespace hvx::desk {
namespace {

using platform::fakes::RecordingUi;
using platform::fakes::ScopedUi;

// Timeout in milliseconds (30 s) shared by shownActive and by the waits for a Return press, so a
// slow window system has time to activate a window or deliver a click before the test gives up.
constexpr int kActivationMs = 30000;

// Two programs and two shortcuts, each always listed.
class TwoOfEach final : public cleanup::ICleanupLibrary {
 public:
  int32_t GetAddRemovePrograms(char* n, int32_t* nl, char* k, int32_t* kl, char* u, int32_t* ul) override {
    return deliver({{n, nl, {"Alpha", "Beta", "Gamma"}}, {k, kl, {"key-a", "key-b", "key-g"}},
                    {u, ul, {"remove a", "remove b", "remove g"}}});
  }
  // Paths and targets also pair by position: the first path goes with gone-1, the second with
  // gone-2.
  int32_t GetInvalidStartMenuShortcuts(char* p, int32_t* pl, char* t, int32_t* tl) override {
    return deliver({{p, pl, {"/m/applications/one.desktop", "/m/applications/two.desktop"}},
                    {t, tl, {"gone-1", "gone-2"}}});
  }
  // Deletions report 0 and remove nothing, so the listed lines stay the same whatever a test does.
  int32_t DeleteInvalidARP(const std::string&, int32_t) override { return 0; }
  int32_t DeleteInvalidShortcut(const std::string&) override { return 0; }

 private:
  // One output of a library call: the caller's buffer, its length (capacity in, length used out)
  // and the lines to join into it.
  struct Out {
    char* buffer;
    int32_t* length;
    std::vector<std::string> items;
  };
  // Fills each output in turn and returns 1 only if every joined list fit. When one does not fit,
  // it writes the needed size into that output's length and returns 0 at once; outputs handled
  // earlier stay written and later ones are untouched. Example: a length of 4 against a
  // 10-character list sets the length to 10 and returns 0.
  static int32_t deliver(const std::vector<Out>& outs) {
    for (const Out& o : outs) {
      const std::string list = platform::joinItemList(o.items);
      // The size check comes before the copy, so the buffer is never written past the length the
      // caller gave.
      if (static_cast<size_t>(*o.length) < list.size()) {
        *o.length = static_cast<int32_t>(list.size());
        return 0;
      }
      // No terminating zero is written, so a reader must rely on the length set next.
      std::copy(list.begin(), list.end(), o.buffer);
      *o.length = static_cast<int32_t>(list.size());
    }
    return 1;
  }
};

// Shows a window and waits until it holds the keyboard.
::testing::AssertionResult shownActive(QWidget& window) {
  window.show();
  window.activateWindow();
  // Returning an AssertionResult lets the caller's ASSERT_TRUE stop the test with this message
  // when activation times out.
  if (QTest::qWaitForWindowActive(&window, kActivationMs)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the window never became active";
}

// Presses a key where the keyboard is, as the window system delivers it.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* at = QApplication::focusWidget();
  // A fatal assertion here returns only from press; the calling test goes on.
  ASSERT_NE(at, nullptr) << "no control has the keyboard";
  // The key goes straight to the focused control rather than through the window.
  QTest::keyClick(at, key, modifiers);
  // Lets the focus changes and signals the key caused run before the caller checks their effects.
  QCoreApplication::processEvents();
}

// When asked for (HVX_SHOT_DIR), a picture of the window as the screen shows it, for a look by hand.
void saveShot(QWidget& window, const QString& name) {
  const char* dir = std::getenv("HVX_SHOT_DIR");
  // Without the variable nothing is grabbed or written, so ordinary runs leave no files.
  if (dir == nullptr) return;
  QCoreApplication::processEvents();
  // The offscreen platform has no real screen, so the widget draws itself; on other platforms the
  // screen is grabbed where the window sits.
  const QPixmap shot = QGuiApplication::platformName() == QLatin1String("offscreen")
                           ? window.grab()
                           : window.screen()->grabWindow(window.winId());
  // The file is <dir>/<name>.png; a failed save is ignored.
  shot.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Shared by every test: scoped_ is declared after ui_, so it is built after ui_ and destroyed
// before it.
class WindowKeys : public ::testing::Test {
 public:
  MemorySettingsStore store_;
  TwoOfEach library_;
  RecordingUi ui_;
  ScopedUi scoped_{ui_};

  // The Cleanup Tools window gets this fixture's TwoOfEach as its library, so any list it fills
  // shows the fixed lines above.
  std::unique_ptr<frmCleanupTools> cleanup() {
    frmCleanupTools::Services services;
    services.library = &library_;
    return std::make_unique<frmCleanupTools>(std::move(services));
  }
};

// ---- Tab strips ----

struct TabWindow {
  const char* name;
  const char* shotName;
  // Builds the window from the fixture so it can use the fixture's store and library.
  std::function<std::unique_ptr<QDialog>(WindowKeys&)> make;
  std::function<QTabBar*(QDialog&)> strip;
  std::function<QWidget*(QDialog&, int tab)> page;   // the page of tab `tab` (0-based)
};

class TabStrips : public WindowKeys {
 protected:
  // One line per window. The Cleanup Tools page lambda adds 1 because its pages are numbered from
  // 1 while the strip counts tabs from 0.
  std::vector<TabWindow> windows() {
    return {
        {"Options", "options", [](WindowKeys& t) { return std::unique_ptr<QDialog>(new frmOptions(t.store_)); },
         [](QDialog& d) { return static_cast<frmOptions&>(d).tbsOptions(); },
         [](QDialog& d, int tab) -> QWidget* { return static_cast<frmOptions&>(d).fraOptions(tab); }},
        {"Cleanup Tools", "cleanup", [](WindowKeys& t) -> std::unique_ptr<QDialog> { return t.cleanup(); },
         [](QDialog& d) { return static_cast<frmCleanupTools&>(d).tabCleanupTools(); },
         [](QDialog& d, int tab) -> QWidget* { return static_cast<frmCleanupTools&>(d).page(tab + 1); }},
    };
  }
};

// The pages of a window that show now.
std::vector<int> shownPages(const TabWindow& w, QDialog& dialog) {
  // Indexes of tabs whose page is visible; isVisible also needs every ancestor shown, so only the
  // current page should appear.
  std::vector<int> shown;
  for (int tab = 0; tab < w.strip(dialog)->count(); ++tab)
    if (w.page(dialog, tab)->isVisible()) shown.push_back(tab);
  return shown;
}

TEST_F(TabStrips, EveryPageIsShownByTheKeysOfATabWidget) {
  // One way of moving between tabs, tried from every tab of every window.
  struct Step {
    const char* keys;
    bool onStrip;   // pressed with the keyboard on the strip, else in the page's first field
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // +1 for the next tab, -1 for the previous.
    int move;       // tabs moved, round the ends
  } steps[] = {
      {"Right on the strip", true, Qt::Key_Right, Qt::NoModifier, 1},
      {"Left on the strip", true, Qt::Key_Left, Qt::NoModifier, -1},
      {"Ctrl+Tab", false, Qt::Key_Tab, Qt::ControlModifier, 1},
      {"Ctrl+PageDown", false, Qt::Key_PageDown, Qt::ControlModifier, 1},
      {"Ctrl+Shift+Tab", false, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
      {"Ctrl+PageUp", false, Qt::Key_PageUp, Qt::ControlModifier, -1},
      {"Ctrl+Tab on the strip", true, Qt::Key_Tab, Qt::ControlModifier, 1},
  };
  for (const TabWindow& w : windows()) {
    SCOPED_TRACE(w.name);
    std::unique_ptr<QDialog> dialog = w.make(*this);
    ASSERT_TRUE(shownActive(*dialog));
    QTabBar* strip = w.strip(*dialog);
    const int count = strip->count();
    // With a single tab every move would land where it started and prove nothing.
    ASSERT_GT(count, 1);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.keys);
      // Every tab in turn, and once more round the end.
      for (int pressed = 0; pressed <= count; ++pressed) {
        const int before = strip->currentIndex();
        // Page steps take one Tab off the strip to reach the page's first control, since Ctrl keys
        // pressed on the strip would test the strip, not the page.
        if (step.onStrip) strip->setFocus(Qt::TabFocusReason);
        else if (QApplication::focusWidget() == strip) press(Qt::Key_Tab);   // into the page
        // Confirms the keyboard is where the step needs it before the key is sent.
        ASSERT_EQ(QApplication::focusWidget() == strip, step.onStrip);
        QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
        QCoreApplication::processEvents();
        // The second modulo keeps negative moves in range: before 0, move -1, count 3 gives -1 % 3
        // = -1, then (-1 + 3) % 3 = 2.
        const int expected = ((before + step.move) % count + count) % count;
        // The strip's arrows stop at its ends; the window's keys go round.
        if (step.onStrip && step.modifiers == Qt::NoModifier && (before + step.move < 0 || before + step.move >= count))
          continue;
        ASSERT_EQ(strip->currentIndex(), expected) << "from tab " << before;
        EXPECT_EQ(shownPages(w, *dialog), std::vector<int>{expected}) << "tab " << expected;
        // The keyboard stays where it was: on the strip, or in the page now shown.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // On the strip the strip keeps the keyboard; otherwise it must be inside the page now
        // shown.
        if (step.onStrip) EXPECT_EQ(focus, strip);
        else EXPECT_TRUE(w.page(*dialog, expected)->isAncestorOf(focus)) << focus->objectName().toStdString();
        // Pictures are taken only during the Ctrl+Tab step, named window-tab number-first word of
        // the tab's title, lower case, cut at '/' or a space; the last press returns to a tab
        // already seen and rewrites its picture.
        if (std::string(step.keys) == "Ctrl+Tab")
          saveShot(*dialog, QStringLiteral("%1-%2-%3")
                                .arg(QString::fromLatin1(w.shotName))
                                .arg(expected + 1)
                                .arg(strip->tabText(expected).toLower().section(QLatin1Char('/'), 0, 0).section(QLatin1Char(' '), 0, 0)));
      }
    }
    // Closed before the next window is built; the dialog itself is destroyed as the loop goes on.
    dialog->reject();
  }
}

TEST_F(TabStrips, AClickOnATabStillShowsItsPage) {
  for (const TabWindow& w : windows()) {
    SCOPED_TRACE(w.name);
    std::unique_ptr<QDialog> dialog = w.make(*this);
    ASSERT_TRUE(shownActive(*dialog));
    QTabBar* strip = w.strip(*dialog);
    // Clicks the last, the second, then the first tab; with two tabs the middle click lands on the
    // tab already current.
    for (int tab : {strip->count() - 1, 1, 0}) {
      // Clicks at the centre of the tab's own rectangle, which the strip reports in its own
      // coordinates.
      QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, strip->tabRect(tab).center());
      EXPECT_EQ(strip->currentIndex(), tab);
      EXPECT_EQ(shownPages(w, *dialog), std::vector<int>{tab});
    }
    dialog->reject();
  }
}

// ---- Lists whose details follow the chosen line ----

struct DetailsList {
  const char* name;
  std::function<void(frmCleanupTools&)> fill;   // lists the lines
  std::function<QListWidget*(frmCleanupTools&)> list;
  std::function<QLabel*(frmCleanupTools&)> details;
  // Turns a row index into the exact text the details label should hold.
  std::function<std::string(int line)> expected;   // the details of a line
  // The strip tab holding the list, counted from 1.
  int tab;
};

TEST_F(WindowKeys, ADetailsPaneFollowsTheLineTheKeysMakeCurrent) {
  const DetailsList lists[] = {
      {"programs", [](frmCleanupTools& w) { w.Image1_Click(); }, [](frmCleanupTools& w) { return w.lstPrograms(); },
       [](frmCleanupTools& w) { return w.lblProgramsMoreInfo(); },
       [](int line) {
         const char* letter[] = {"a", "b", "g"};
         // Row 2 gives "Register key :\nkey-g\n\nUninstall string:\nremove g", matching Gamma's
         // fields in TwoOfEach.
         return std::string("Register key :\nkey-") + letter[line] + "\n\nUninstall string:\nremove " + letter[line];
       },
       1},
      {"shortcuts", [](frmCleanupTools& w) { w.Image3_Click(); }, [](frmCleanupTools& w) { return w.lstStartMenu(); },
       [](frmCleanupTools& w) { return w.lblStartMenuMoreInfo(); },
       [](int line) { return "Target:\ngone-" + std::to_string(line + 1) + "\n\nPath:\napplications/"; }, 2},
  };
  for (const DetailsList& l : lists) {
    SCOPED_TRACE(l.name);
    std::unique_ptr<frmCleanupTools> window = cleanup();
    ASSERT_TRUE(shownActive(*window));
    // The tab is selected before the list is filled, so the list is on the page shown.
    window->tabCleanupTools()->setCurrentIndex(l.tab - 1);
    // The click handler loads the lines from TwoOfEach through the window.
    l.fill(*window);
    QListWidget* list = l.list(*window);
    // Every move below needs at least two lines to change the current one.
    ASSERT_GE(list->count(), 2);
    // The list gets the keyboard without a line being chosen; the first Down is what makes a line
    // current.
    list->setFocus(Qt::TabFocusReason);
    // Typing the last line's first letter moves away from the first line, provided the two lines
    // start with different letters.
    const QString lastFirstLetter = list->item(list->count() - 1)->text().left(1);
    const std::vector<std::pair<const char*, std::function<void()>>> moves{
        {"Down into the list", [] { press(Qt::Key_Down); }},
        {"End", [] { press(Qt::Key_End); }},
        {"Home", [] { press(Qt::Key_Home); }},
        {"Down", [] { press(Qt::Key_Down); }},
        {"Up", [] { press(Qt::Key_Up); }},
        {"a typed letter", [&] { QTest::keyClicks(QApplication::focusWidget(), lastFirstLetter); }},
    };
    for (const auto& [keys, move] : moves) {
      SCOPED_TRACE(keys);
      // Each move must change the current row and bring the details of the new row.
      const int before = list->currentRow();
      move();
      const int line = list->currentRow();
      ASSERT_GE(line, 0);
      EXPECT_NE(line, before) << "the keys moved nothing";
      EXPECT_EQ(l.details(*window)->text().toStdString(), l.expected(line));
    }
    // A click on another line shows that line's details too.
    const int other = list->currentRow() == 0 ? 1 : 0;
    // visualItemRect is in viewport coordinates, so the click goes to the viewport, not the list
    // widget.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(other)).center());
    EXPECT_EQ(list->currentRow(), other);
    EXPECT_EQ(l.details(*window)->text().toStdString(), l.expected(other));
    window->reject();
  }
}

// ---- Every dialog's standard keys ----

struct DialogCase {
  const char* name;
  std::function<std::unique_ptr<QDialog>()> make;
  const char* firstField;      // the control holding the keyboard at open
  // An empty string makes the Return test skip the dialog.
  const char* defaultButton;   // pressed by Return in the first field; "" when the dialog has none
};

class Dialogs : public WindowKeys {
 protected:
  // Field and button names are object names as focusName reports them.
  std::vector<DialogCase> cases() {
    return {
        {"Options", [this] { return std::unique_ptr<QDialog>(new frmOptions(store_)); }, "txtUser(0)", "imgOK"},
        {"Options on one tab",
         [this] {
           auto options = std::make_unique<frmOptions>(store_);
           // Set before the dialog is shown, which changes where the keyboard starts.
           options->EnabledTabs(4);
           return std::unique_ptr<QDialog>(std::move(options));
         },
         "txtOwner(10)", "imgOK"},
        {"Cleanup Tools", [this] { return std::unique_ptr<QDialog>(cleanup()); }, "lstPrograms", ""},
        {"About", [] { return std::unique_ptr<QDialog>(new frmAbout); }, "imgOK", "imgOK"},
        {"Tip of the day",
         [this] {
           // The tip text comes from the folder named by HVX_TEST_FIXTURES; Form_Load runs before
           // the dialog is shown.
           auto tip = std::make_unique<frmTip>(store_, tips_, std::string(std::getenv("HVX_TEST_FIXTURES")) + "/desk_tools");
           tip->Form_Load();
           return std::unique_ptr<QDialog>(std::move(tip));
         },
         "chkStartTips", "imgClose"},
        {"Environment Variables", [] { return std::unique_ptr<QDialog>(new frmEnvironmentVars); }, "lvEnvironmentVars",
         "imgClose"},
        {"File Extensions",
         [] {
           // Static, so the empty registry lives past this lambda's return for as long as the
           // dialog may use it.
           static const FileTypeRegistry none;
           return std::unique_ptr<QDialog>(new frmFileExtensions(nullptr, &none));
         },
         "lvFileExtensions", "imgClose"},
        {"Wizard, first page", [this] { return wizardPage(1); }, "cmbLocal", "imgNext"},
        // A page with no option starts on Next, never on Back or on one of the page's own buttons.
        {"Wizard, user information", [this] { return wizardPage(2); }, "imgNext", "imgNext"},
        {"Wizard, batch testing", [this] { return wizardPage(9); }, "imgNext", "imgNext"},
        {"Wizard, warnings", [this] { return wizardPage(11); }, "imgNext", "imgNext"},
        {"Wizard, last page", [this] { return wizardPage(10); }, "cmbStart(0)", "imgNext"},
        {"Wizard, administrator's address", [this] { return wizardPage(12); }, "cmbAdminNo", "imgNext"},
        {"Run mode", [this] { return std::unique_ptr<QDialog>(new remote::frmRunMode(remote_)); }, "optionServer",
         "imgOK"},
        {"Drive picker", [] { return std::unique_ptr<QDialog>(new frmSelectDrive(nullptr)); }, "cmbDrives", "imgOK"},
        {"Log viewer", [] { return std::unique_ptr<QDialog>(new frmLog); }, "txtLog", "imgClose"},
    };
  }

  // Every page shares the fixture's wizard_ and store_; the settings pointer is set on each call,
  // and Form_Load runs before the page is shown.
  std::unique_ptr<QDialog> wizardPage(int index) {
    wizard_.settings = &store_;
    auto page = std::make_unique<frmWizardPage>(index, wizard_);
    page->Form_Load();
    return page;
  }

  TipReaderHolder tips_;
  WizardContext wizard_;
  remote::CEvent event_;
  // event_ is declared first, so it is built before remote_, which takes it.
  remote::CRemote remote_{event_};
};

// The name of the control holding the keyboard, or "(none)".
std::string focusName() {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) return "(none)";
  // An editable list's own text field stands for its list.
  while (focus->objectName().isEmpty() && focus->parentWidget() != nullptr && !focus->isWindow())
    focus = focus->parentWidget();
  return focus->objectName().toStdString();
}

TEST_F(Dialogs, TheKeyboardStartsInTheFirstField) {
  for (const DialogCase& c : cases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QDialog> dialog = c.make();
    ASSERT_TRUE(shownActive(*dialog));
    EXPECT_EQ(focusName(), c.firstField);
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr) {
      // Also requires the focused control to be visible and to really hold focus.
      EXPECT_TRUE(focus->isVisible());
      EXPECT_TRUE(focus->hasFocus());
    }
    dialog->reject();
  }
}

TEST_F(Dialogs, ReturnInTheFirstFieldPressesTheDefaultButton) {
  for (const DialogCase& c : cases()) {
    if (*c.defaultButton == '\0') continue;
    SCOPED_TRACE(c.name);
    std::unique_ptr<QDialog> dialog = c.make();
    // The button is found and watched before the dialog is shown, so no click is missed.
    auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(c.defaultButton));
    ASSERT_NE(button, nullptr);
    QSignalSpy pressed(button, &QPushButton::clicked);
    ASSERT_TRUE(shownActive(*dialog));
    press(Qt::Key_Return);
    // Waits up to kActivationMs for exactly one click, since it may arrive after press returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed.count() == 1; }, kActivationMs)) << "Return pressed nothing";
    dialog->hide();
  }
}

// In the wizard Return presses Next, and the button the keyboard is moved to instead: that
// button alone has the default look then, and Next has it back once the keyboard leaves the
// buttons.
TEST_F(Dialogs, WizardReturnPressesTheButtonTheKeyboardIsOnElseNext) {
  const struct {
    int page;
    // Pressed in order after the page opens; Backtab moves backwards through the controls.
    std::vector<Qt::Key> keys;   // Tab or Backtab from where the page opens
    const char* pressed;
  } cases[] = {
      {2, {}, "imgNext"},
      {2, {Qt::Key_Backtab}, "imgEdit"},
      {2, {Qt::Key_Backtab, Qt::Key_Backtab}, "imgBack"},
      {9, {Qt::Key_Backtab, Qt::Key_Backtab}, "imgCustom"},
      {10, {Qt::Key_Backtab}, "imgCancel"},
      {10, {Qt::Key_Backtab, Qt::Key_Tab}, "imgNext"},   // back on the chosen option
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.keys.size()) + " keys");
    std::unique_ptr<QDialog> page = wizardPage(c.page);
    auto* expected = page->findChild<QPushButton*>(QString::fromLatin1(c.pressed));
    ASSERT_NE(expected, nullptr);
    ASSERT_TRUE(shownActive(*page));
    for (Qt::Key key : c.keys) press(key);
    std::vector<std::string> defaults;
    // Exactly one button may look default: the one Return is expected to press.
    for (QPushButton* button : page->findChildren<QPushButton*>())
      if (button->isDefault()) defaults.push_back(button->objectName().toStdString());
    EXPECT_EQ(defaults, std::vector<std::string>{c.pressed}) << "the default look is on the button Return presses";
    // Only the button pressed counts: the page is not left by whatever it does.
    std::vector<std::string> pressed;
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
      // The page's own handlers are removed so a press neither turns nor closes the page; the
      // recorder uses the page as context, so its connection ends with the page.
      QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
      QObject::connect(button, &QPushButton::clicked, page.get(),
                       [&pressed, button] { pressed.push_back(button->objectName().toStdString()); });
    }
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pressed.empty(); }, kActivationMs)) << "Return pressed nothing";
    // Exactly one button, the expected one, must have been pressed.
    EXPECT_EQ(pressed, std::vector<std::string>{c.pressed});
    page->hide();
  }
}

TEST_F(Dialogs, EscapeCancels) {
  for (const DialogCase& c : cases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QDialog> dialog = c.make();
    ASSERT_TRUE(shownActive(*dialog));
    press(Qt::Key_Escape);
    // Escape must both hide the dialog and leave its result as Rejected.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
  }
}

// Return in Options stores what was typed and closes; Escape stores nothing.
TEST_F(Dialogs, ReturnInOptionsSavesAndClosesEscapeDiscards) {
  // One dialog shown twice, so the second showing sees what the first saved.
  frmOptions options(store_);
  ASSERT_TRUE(shownActive(options));
  saveShot(options, QStringLiteral("options-0-at-open"));
  // Types into the field holding the keyboard, the user name field as the first-field test
  // expects.
  QTest::keyClicks(QApplication::focusWidget(), "Ada Lovelace");
  saveShot(options, QStringLiteral("options-0-typed"));
  press(Qt::Key_Return);
  EXPECT_FALSE(options.isVisible());
  EXPECT_EQ(options.result(), QDialog::Accepted);
  // "?" is returned only when nothing was stored, so a missing save fails here.
  EXPECT_EQ(store_.GetSetting("Settings", "UserName", "?"), "Ada Lovelace");

  ASSERT_TRUE(shownActive(options));
  EXPECT_EQ(options.txtUser(0)->text(), "Ada Lovelace");
  // Selects the text so typing replaces it instead of adding to it.
  options.txtUser(0)->selectAll();
  QTest::keyClicks(QApplication::focusWidget(), "Someone Else");
  press(Qt::Key_Escape);
  EXPECT_FALSE(options.isVisible());
  // The stored name is still the first one, so Escape saved nothing.
  EXPECT_EQ(store_.GetSetting("Settings", "UserName", "?"), "Ada Lovelace");
}

}  // namespace
}  // namespace hvx::desk
