/*
 * Runs the Cleanup Tools dialog: a tab strip over three stacked frames, of which
 * tabCleanupTools_Click shows one. The Programs and Start Menu pages list entries from the tested
 * computer when remoteUp holds, through a CleanupRequest whose XML answer CCleanUPToolsXMLParse
 * reads; otherwise they list them from this computer through library_. Each page keeps parallel
 * item-list strings in which row r is item r+1 of every list. The details label and the removal
 * buttons rely on that alignment. Each removal asks first, then drops the same item from every
 * list and the widget.
 */
#include "desk/tools/frm_cleanup_tools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "desk/main/bas_tools.h"
#include "cleanup/cleanup_lists.h"
#include "cleanup/cleanup_list_parser.h"
#include "cleanup/library_lists.h"
#include "desk/testrun/labelled_field.h"
#include "desk/tools/product.h"
#include "desk/tools/first_field.h"
#include "desk/tools/tab_strip_keys.h"
#include "platform/item_list.h"
#include "platform/ui.h"
#include "runtime/error.h"
#include "testlib/windows/keyboard_button.h"

using hvx::cleanup::CCleanUPToolsXMLParse;
using hvx::cleanup::ShortcutDisplayName;
using hvx::cleanup::ShortcutFolder;
using hvx::cleanup::storeAlignedLists;
using hvx::cleanup::removeEntry;

namespace hvx::desk {
namespace {

constexpr const char* kRemoved = "The program was removed";
constexpr const char* kNotRemoved = "The program you selected couldn't be deleted!";

QString q(const std::string& text) { return QString::fromStdString(text); }

// autoDefault is off so that a button that once had the focus does not become the dialog's default
// and get pressed by Return typed in a list.
QPushButton* button(QWidget* parent, const char* name, const char* face) {
  auto* b = new QPushButton(QString::fromLatin1(face), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  // Space, Return and Enter press it when it has the focus; a click leaves the focus where it was.
  hvxtest::windows::makeKeyboardButton(b, b->text());
  return b;
}

QListWidget* listBox(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  useFieldColour(list);
  return list;
}

// The label sits in a layout inside the group box, so it fills the box and wraps; its text is
// selectable, so a key, command or target can be copied.
QLabel* moreInfo(QWidget* parent, const char* frameName, const char* labelName, const QRect& where) {
  auto* frame = new QGroupBox(QStringLiteral("More Info"), parent);
  frame->setObjectName(QString::fromLatin1(frameName));
  frame->setGeometry(where);
  auto* label = new QLabel(frame);
  label->setObjectName(QString::fromLatin1(labelName));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* layout = new QVBoxLayout(frame);
  layout->addWidget(label);
  return label;
}

}  // namespace

frmCleanupTools::frmCleanupTools(Services services, QWidget* owner)
    : QDialog(owner),
      services_(std::move(services)),
      library_(services_.library != nullptr ? *services_.library : hvxUtils_) {
  setUpFixedDialog(this, "frmCleanupTools", QStringLiteral("Cleanup Tools"), 600, 430);

  tab_ = new QTabBar(this);
  tab_->setObjectName(QStringLiteral("tabCleanupTools"));
  tab_->addTab(QStringLiteral("Add/Remove Programs"));
  tab_->addTab(QStringLiteral("Start Menu"));
  tab_->addTab(QStringLiteral("Files"));
  tab_->setGeometry(8, 8, width() - 16, 26);
  tab_->setExpanding(false);
  // A tab chosen by a click, by Left and Right on the strip or by Ctrl+Tab shows its page.
  followTabStrip(this, tab_, [this](int index) {
    tabCleanupTools_Click(index + 1);
    return static_cast<QWidget*>(page(index + 1));
  });
  // All three frames share one rectangle below the strip; only the chosen one is visible.
  for (QFrame** frame : {&fraPrograms_, &fraStartMenu_, &fraFiles_}) {
    *frame = new QFrame(this);
    (*frame)->setGeometry(8, 36, width() - 16, height() - 44);
  }
  fraPrograms_->setObjectName(QStringLiteral("fraPrograms"));
  fraStartMenu_->setObjectName(QStringLiteral("fraStartMenu"));
  fraFiles_->setObjectName(QStringLiteral("fraFiles"));
  buildPrograms();
  buildStartMenu();
  buildFiles();
  // The Programs and Start Menu lists stay empty until their List buttons are pressed.
  tabCleanupTools_Click(1);
  loadFilesTab();
}

frmCleanupTools::~frmCleanupTools() = default;

void frmCleanupTools::buildPrograms() {
  lstPrograms_ = listBox(fraPrograms_, "lstPrograms");
  nameField(lstPrograms_, QStringLiteral("Add/Remove Programs"));   // named by its tab
  lstPrograms_->setGeometry(0, 4, 330, 340);
  lblProgramsMoreInfo_ = moreInfo(fraPrograms_, "fraProgramsMoreInfo", "lblProgramsMoreInfo", QRect(340, 0, 244, 344));
  QPushButton* list = button(fraPrograms_, "Image1", "List programs");
  QPushButton* remove = button(fraPrograms_, "Image2", "Remove");
  QPushButton* close = button(fraPrograms_, "imgCloseMe", "Close");
  list->setGeometry(0, 352, 120, 30);
  remove->setGeometry(128, 352, 120, 30);
  close->setGeometry(464, 352, 120, 30);
  connect(list, &QPushButton::clicked, this, [this] { Image1_Click(); });
  connect(remove, &QPushButton::clicked, this, [this] { Image2_Click(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // The details follow the current line however it became current: a click, the arrows, Home,
  // End, a typed letter; Remove acts on that same line.
  connect(lstPrograms_, &QListWidget::currentRowChanged, this, [this] { lstPrograms_Click(); });
}

void frmCleanupTools::buildStartMenu() {
  lstStartMenu_ = listBox(fraStartMenu_, "lstStartMenu");
  nameField(lstStartMenu_, QStringLiteral("Start Menu"));   // named by its tab
  lstStartMenu_->setGeometry(0, 4, 330, 340);
  lblStartMenuMoreInfo_ = moreInfo(fraStartMenu_, "fraStartMenuMoreInfo", "lblStartMenuMoreInfo", QRect(340, 0, 244, 344));
  QPushButton* list = button(fraStartMenu_, "Image3", "List invalid");
  QPushButton* remove = button(fraStartMenu_, "Image4", "Delete");
  QPushButton* all = button(fraStartMenu_, "Image5", "Delete all");
  QPushButton* close = button(fraStartMenu_, "imgClose2", "Close");
  list->setGeometry(0, 352, 110, 30);
  remove->setGeometry(118, 352, 110, 30);
  all->setGeometry(236, 352, 110, 30);
  close->setGeometry(464, 352, 120, 30);
  connect(list, &QPushButton::clicked, this, [this] { Image3_Click(); });
  connect(remove, &QPushButton::clicked, this, [this] { Image4_Click(); });
  connect(all, &QPushButton::clicked, this, [this] { Image5_Click(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(lstStartMenu_, &QListWidget::currentRowChanged, this, [this] { lstStartMenu_Click(); });
}

QFrame* frmCleanupTools::page(int tab) const {
  // Tabs are numbered 1 to 3; any other number gives null, on which tabCleanupTools_Click returns
  // and focusFirstField does nothing.
  return tab == 1 ? fraPrograms_ : tab == 2 ? fraStartMenu_ : tab == 3 ? fraFiles_ : nullptr;
}

void frmCleanupTools::forgetChoice(QListWidget* list, QLabel* details) {
  // With no current row, Remove and Delete both return at once, so a later press cannot fall on
  // the row that moved up into the removed one's place.
  list->setCurrentRow(-1);
  list->clearSelection();
  details->clear();
}

void frmCleanupTools::tabCleanupTools_Click(int tab) {
  QFrame* chosen = page(tab);
  if (chosen == nullptr) return;
  for (QFrame* frame : {fraPrograms_, fraStartMenu_, fraFiles_}) frame->setVisible(frame == chosen);
  chosen->raise();
  tab_->setCurrentIndex(tab - 1);
}

// The tested computer is asked only while the link is connected: listening or connecting
// reaches no computer, and this one must not be acted on in its place either.
bool frmCleanupTools::remoteUp() { return services_.remote != nullptr && services_.remote->ConnectionStatus() == 3; }

bool frmCleanupTools::askBeforeRemoving(const std::string& text, const std::string& title) {
  return platform::ui().messageBox(title, text, platform::MessageIcon::kNone, platform::MessageButtons::kYesNo,
                                   platform::YesDoes::kRemove) == platform::MessageResult::kYes;
}

// ---- Programs ----

void frmCleanupTools::Image1_Click() {
  if (remoteUp()) {
    requestKind_ = 1;
    std::string xml;
    int32_t deleted = 0;
    // On a failed request the previous answer is kept and shown again; with no answer yet the list
    // is left as it was.
    if (services_.remote->CleanupRequest(1, "", xml, deleted)) lastProgramAnswer_ = xml;
    if (lastProgramAnswer_.empty()) return;
    // One parser is created on first need and reused by both pages.
    if (!parser_) parser_ = std::make_unique<CCleanUPToolsXMLParse>();
    parser_->XMLstr(lastProgramAnswer_);
    parser_->ARParseXML();
    // The parser's order is names, uninstall commands, keys, so lists[1] and lists[2] are assigned
    // the other way round from listProgramsLocally.
    const auto lists = storeAlignedLists({parser_->strName(), parser_->strPath(), parser_->strRegID()});
    names_ = lists[0];
    uninstall_ = lists[1];
    keys_ = lists[2];
    lstPrograms_->clear();
  } else {
    listProgramsLocally();
  }
  fillPrograms();
}

void frmCleanupTools::listProgramsLocally() {
  lstPrograms_->clear();
  lblProgramsMoreInfo_->clear();
  std::optional<cleanup::ProgramLists> lists;
  try {
    lists = cleanup::ListInstalledPrograms(library_);
  } catch (const std::exception& e) {
    std::string title = "Error";
    ShowWarning(title, errorInfoOf(e).description);
  }
  // When the library threw, all three lists get the same one-character value, staying equal to
  // each other; the details were already cleared above.
  if (!lists) {
    names_ = keys_ = uninstall_ = std::string(1, '\0');
    return;
  }
  // Passed together so that item n of each list belongs to the same program.
  const auto stored = storeAlignedLists({lists->names, lists->keys, lists->uninstall});
  names_ = stored[0];
  keys_ = stored[1];
  uninstall_ = stored[2];
}

void frmCleanupTools::fillPrograms() {
  lstPrograms_->clear();
  // Row r gets item r+1 of names_, the numbering the handlers below assume.
  for (const std::string& name : platform::splitItemList(names_)) lstPrograms_->addItem(q(name));
}

void frmCleanupTools::lstPrograms_Click() {
  const int line = lstPrograms_->currentRow();
  if (line < 0) {   // no line is current: no details
    lblProgramsMoreInfo_->clear();
    return;
  }
  // Rows count from 0 and items from 1: row 2 shows item 3 of keys_ and uninstall_.
  const size_t n = static_cast<size_t>(line) + 1;
  lblProgramsMoreInfo_->setText(q("Register key :\n" + platform::itemAt(keys_, n) + "\n\nUninstall string:\n" +
                                  platform::itemAt(uninstall_, n)));
}

void frmCleanupTools::Image2_Click() {
  const int line = lstPrograms_->currentRow();
  if (line < 0) return;
  const size_t n = static_cast<size_t>(line) + 1;
  // Both are read before the question, while the rows and lists still agree.
  const std::string key = platform::itemAt(keys_, n);
  const std::string command = platform::itemAt(uninstall_, n);
  if (!askBeforeRemoving("You are about to remove the selected program , do you want to continue ?",
                         "Remove Program")) {
    // A refusal lists the programs again, which also clears the current row.
    Image1_Click();
    return;
  }
  if (key.empty()) {   // nothing names the registration: nothing can be removed
    ShowPlainMessage(kNotRemoved);
    return;
  }
  if (remoteUp()) {
    requestKind_ = 2;
    std::string xml;
    int32_t deleted = 0;
    if (!services_.remote->CleanupRequest(2, key, xml, deleted)) return;
    if (deleted != 0) {
      ShowPlainMessage(kRemoved);
      // The lists go in and come back in the same order, so item n leaves each of them and the
      // rest stay aligned with the rows.
      const auto lists = removeEntry({names_, uninstall_, keys_}, n);
      names_ = lists[0];
      uninstall_ = lists[1];
      keys_ = lists[2];
      // takeItem only detaches the row and hands it over, so it is deleted here.
      delete lstPrograms_->takeItem(line);
      forgetChoice(lstPrograms_, lblProgramsMoreInfo_);
    } else {
      ShowPlainMessage(kNotRemoved);
    }
    return;
  }
  int32_t result = 0;
  try {
    // If this throws, result stays 0 and the failure message follows the warning.
    result = library_.DeleteInvalidARP(key, 0);
  } catch (const std::exception& e) {
    std::string title = "Error";
    ShowWarning(title, errorInfoOf(e).description);
  }
  // Listing again before the message lets the list show the outcome.
  Image1_Click();
  if (result != 0) {
    ShowPlainMessage(kRemoved);
    return;
  }
  ShowPlainMessage(kNotRemoved);
  // Programs are the package manager's to remove; the user is shown how.
  if (!command.empty())
    ShowPlainMessage("Installed programs are removed with the package manager, as the administrator:\n\n" + command);
}

// ---- Shortcuts ----

void frmCleanupTools::Image3_Click() {
  if (remoteUp()) {
    requestKind_ = 5;
    std::string xml;
    int32_t deleted = 0;
    // As for programs, a failed request reuses the last answer, and with none the list stays.
    if (services_.remote->CleanupRequest(5, "", xml, deleted)) lastShortcutAnswer_ = xml;
    if (lastShortcutAnswer_.empty()) return;
    if (!parser_) parser_ = std::make_unique<CCleanUPToolsXMLParse>();
    parser_->SmXMLstr(lastShortcutAnswer_);
    parser_->SMParseXML();
    const auto lists = storeAlignedLists({parser_->strSmName(), parser_->strSmTarget()});
    paths_ = lists[0];
    targets_ = lists[1];
  } else {
    std::optional<cleanup::ShortcutLists> lists;
    try {
      lists = cleanup::ListInvalidShortcuts(library_);
    } catch (const std::exception& e) {
      std::string title = "Error";
      ShowWarning(title, errorInfoOf(e).description);
    }
    // If the library threw, the previous list and details stay on screen.
    if (!lists) return;
    const auto stored = storeAlignedLists({lists->paths, lists->targets});
    paths_ = stored[0];
    targets_ = stored[1];
  }
  fillShortcuts();
}

void frmCleanupTools::fillShortcuts() {
  lstStartMenu_->clear();
  lblStartMenuMoreInfo_->clear();
  // Rows show a display name for each path, while paths_ keeps the full path for the details and
  // for removal.
  for (const std::string& path : platform::splitItemList(paths_)) lstStartMenu_->addItem(q(ShortcutDisplayName(path)));
}

void frmCleanupTools::lstStartMenu_Click() {
  const int line = lstStartMenu_->currentRow();
  if (line < 0) {
    lblStartMenuMoreInfo_->clear();
    return;
  }
  const size_t n = static_cast<size_t>(line) + 1;
  // For row r the details give the target and the folder part of item r+1's stored path.
  lblStartMenuMoreInfo_->setText(q("Target:\n" + platform::itemAt(targets_, n) + "\n\nPath:\n" +
                                   ShortcutFolder(platform::itemAt(paths_, n))));
}

void frmCleanupTools::Image4_Click() {
  const int line = lstStartMenu_->currentRow();
  if (line < 0) return;
  const size_t n = static_cast<size_t>(line) + 1;
  const std::string path = platform::itemAt(paths_, n);
  if (!askBeforeRemoving(
          "You are about to delete the selected invalid shortcut from your start menu, do you want to continue ?",
          "Remove invalid shortcut")) {
    Image3_Click();
    return;
  }
  // A line that names no shortcut (the line that ends a list cut short) has nothing to delete.
  if (path.empty() || path == hvx::cleanup::kCleanupListCutLine) {
    ShowPlainMessage(kNotRemoved);
    return;
  }
  if (remoteUp()) {
    requestKind_ = 6;
    std::string xml;
    int32_t deleted = 0;
    if (!services_.remote->CleanupRequest(6, path, xml, deleted)) return;
    if (deleted != 0) {
      ShowPlainMessage(kRemoved);
      // Item n leaves both lists and its row is deleted, keeping the rows and items aligned.
      const auto lists = removeEntry({paths_, targets_}, n);
      paths_ = lists[0];
      targets_ = lists[1];
      delete lstStartMenu_->takeItem(line);
      forgetChoice(lstStartMenu_, lblStartMenuMoreInfo_);
    } else {
      ShowPlainMessage(kNotRemoved);
    }
    return;
  }
  int32_t result = 0;
  try {
    // A throw leaves result 0; on success no message is shown, and the list refreshed below no
    // longer holds the shortcut.
    result = library_.DeleteInvalidShortcut(path);
  } catch (const std::exception& e) {
    std::string title = "Error";
    ShowWarning(title, errorInfoOf(e).description);
  }
  if (result == 0) ShowPlainMessage(kNotRemoved);
  Image3_Click();
}

void frmCleanupTools::Image5_Click() {
  requestKind_ = 7;
  // An empty list offers nothing to delete, so no question is asked.
  if (lstStartMenu_->count() == 0) return;
  if (!askBeforeRemoving(
          "You are about to delete all the invalid shortcuts in your start menu, do you want to continue ?",
          "Remove all invalid shorcuts")) {
    Image3_Click();
    return;
  }
  if (remoteUp()) {
    std::string xml;
    int32_t deleted = 0;
    if (!services_.remote->CleanupRequest(7, "", xml, deleted)) return;
    if (deleted != 0) {
      ShowPlainMessage("The programs were removed");
      lstStartMenu_->clear();
      // Both lists get the same one-character value that listProgramsLocally gives its lists when
      // listing fails.
      paths_ = targets_ = std::string(1, '\0');
    } else {
      ShowPlainMessage("The shortcuts couldn't be deleted!");
    }
    return;
  }
  while (lstStartMenu_->count() > 0) {
    // Each pass deletes the first shortcut, then drops row 0 and item 1 together, so the next pass
    // again finds the next shortcut at item 1.
    const std::string path = platform::itemAt(paths_, 1);
    // An empty item ends the loop even when rows remain.
    if (path.empty()) break;
    int32_t result = 0;
    try {
      result = library_.DeleteInvalidShortcut(path);
    } catch (const std::exception&) {
      // A throw counts as a failure and stops the loop.
      result = 0;
    }
    if (result == 0) {   // the ones deleted so far stay deleted; the rest stay listed
      ShowPlainMessage("The shortcuts couldn't be deleted!");
      break;
    }
    delete lstStartMenu_->takeItem(0);
    const auto lists = removeEntry({paths_, targets_}, 1);
    paths_ = lists[0];
    targets_ = lists[1];
  }
}

void frmCleanupTools::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The keyboard starts in the first field of the page shown.
  focusFirstField(page(tab_->currentIndex() + 1));
}

// Every way of closing reaches this, the Close buttons included through reject.
void frmCleanupTools::done(int result) {
  stopRequested_ = true;   // a running search ends at its next check
  searchAgain_ = false;
  QDialog::done(result);
}

}  // namespace hvx::desk
