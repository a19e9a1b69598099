// The clean-up window with a fake HVXUtils and a fake remote link: lists, removals, and the
// Files tab on a temporary tree.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "desk/tools/frm_cleanup_tools.h"
#include "platform/fakes/recording_ui.h"
#include "platform/item_list.h"
#include "tests/support/temp_folder.h"

using hvx::cleanup::ICleanupLibrary;

namespace fs = std::filesystem;

namespace hvx::desk {
namespace {

using platform::MessageResult;
using platform::fakes::RecordingUi;
using platform::fakes::ScopedUi;

std::vector<std::string> lines(QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

// Lists given as items; the buffer contract of HVXUtils (nothing when not one item fits).
class FakeLibrary final : public ICleanupLibrary {
 public:
  // The three program lists are parallel: index i of names, keys and commands describes one
  // program, and GetAddRemovePrograms hands all three out in that order.
  std::vector<std::string> names{"Alpha 1", "Beta 2", "Gamma 3"}, keys{"alpha", "beta", "gamma"},
      commands{"apt-get remove alpha", "apt-get remove beta", "apt-get remove gamma"};
  // paths and targets are parallel too. The shortcut test expects the lines a, b and c from these
  // paths, and a deletion removes the matching entry from both lists.
  std::vector<std::string> paths{"/home/u/.local/share/applications/a.desktop",
                                 "/home/u/.local/share/applications/kde/b.desktop", "/home/u/c.desktop"},
      targets{"gone-a", "gone-b", "gone-c"};
  // Holds one entry per GetAddRemovePrograms call: the name, key and command lengths the caller
  // offered. A test can then tell the first small call from the retry.
  std::vector<std::vector<int32_t>> programCalls;
  // Holds every key and path the window asked to remove, in order. Both stay empty when a question
  // is answered No.
  std::vector<std::string> removedKeys, deletedPaths;
  // Compared with the number of deletions done so far: when the two are equal,
  // DeleteInvalidShortcut fails. -1 never matches, so by default every deletion succeeds.
  int failDeletionAt = -1;

  // Records the offered lengths before delivering, because deliver overwrites them with the needed
  // or written sizes.
  int32_t GetAddRemovePrograms(char* n, int32_t* nl, char* k, int32_t* kl, char* u, int32_t* ul) override {
    programCalls.push_back({*nl, *kl, *ul});
    return deliver({{n, nl, &names}, {k, kl, &keys}, {u, ul, &commands}});
  }
  // Shortcut listing uses the same all-or-nothing buffer handling as programs, over paths and
  // targets.
  int32_t GetInvalidStartMenuShortcuts(char* p, int32_t* pl, char* t, int32_t* tl) override {
    return deliver({{p, pl, &paths}, {t, tl, &targets}});
  }
  // Records the key and returns 0 each time. The first test expects that result to bring a failure
  // message and then a message naming the uninstall command.
  int32_t DeleteInvalidARP(const std::string& key, int32_t) override {
    removedKeys.push_back(key);
    return 0;
  }
  int32_t DeleteInvalidShortcut(const std::string& path) override {
    // Fails without recording or erasing anything. Example: after b's deletion the count is 1;
    // with failDeletionAt 2, a goes (count 2) and c then fails.
    if (static_cast<int>(deletedPaths.size()) == failDeletionAt) return 0;
    deletedPaths.push_back(path);
    // Erases the path and its target at the same index, so the two lists stay parallel; the
    // shortcuts test checks this through shortcutPaths.
    for (size_t i = 0; i < paths.size(); ++i)
      if (paths[i] == path) {
        paths.erase(paths.begin() + static_cast<long>(i));
        targets.erase(targets.begin() + static_cast<long>(i));
      }
    return 1;
  }

 private:
  // One output of a call: the caller's buffer, its length going in and coming out, and the list to
  // join into it.
  struct Out {
    char* buffer;
    int32_t* length;
    const std::vector<std::string>* items;
  };
  // All or nothing: no buffer is written unless every joined list fits in its own buffer.
  static int32_t deliver(std::vector<Out> outs) {
    for (const Out& o : outs) {
      const std::string list = platform::joinItemList(*o.items);
      // A length of 1 against a longer list fails here. The needed sizes then go to every length,
      // not just the short one, so one retry can size all buffers.
      if (static_cast<size_t>(*o.length) < list.size()) {
        for (const Out& each : outs) *each.length = static_cast<int32_t>(platform::joinItemList(*each.items).size());
        return 0;
      }
    }
    // Reached only when every list fits. Each buffer gets the joined bytes with no terminator
    // added, and its length becomes the count written.
    for (const Out& o : outs) {
      const std::string list = platform::joinItemList(*o.items);
      std::memcpy(o.buffer, list.data(), list.size());
      *o.length = static_cast<int32_t>(list.size());
    }
    return 1;
  }
};

class FakeRemote final : public IToolsRemoteLink {
 public:
  // In these tests the window asks the tested computer only at status 3; at 0 and 1 it uses the
  // local library.
  int32_t ConnectionStatus() override { return status; }
  std::string ServerAddress() override { return ""; }
  void ServerAddress(const std::string&) override {}
  int32_t ServerPort() override { return 0; }
  void ServerPort(int32_t) override {}
  void SocketRunMode(int32_t) override {}
  bool StartRemote() override { return false; }
  // Each request is logged as code, space, argument, whether or not it is answered. The tests
  // expect code 1 to list programs, 2 to remove one by key and 5 to list shortcuts.
  bool CleanupRequest(uint8_t code, const std::string& argument, std::string& xml, int32_t& deleted) override {
    requests.push_back(std::to_string(code) + " " + argument);
    // False stands for no answer in time; xml and deleted are left as they were.
    if (!answers) return false;
    // Codes other than 1 and 5, such as the removal code 2, get empty XML and only the deleted
    // count.
    xml = code == 1 ? programsXml : code == 5 ? shortcutsXml : "";
    deleted = deleteResult;
    return true;
  }
  // deleteResult is what a removal request reports as deleted; 0 makes the window report a refused
  // removal.
  int32_t status = 0, deleteResult = 1;
  bool answers = true;
  std::vector<std::string> requests;
  // Three programs, each with a title shown as its line, an address shown as the uninstall string
  // and a register key sent for removal: One with k1, and so on.
  std::string programsXml =
      "<PROGRAMS><P><TITLE>One</TITLE><ADDRESS>u1</ADDRESS><REGKEY>k1</REGKEY></P>"
      "<P><TITLE>Two</TITLE><ADDRESS>u2</ADDRESS><REGKEY>k2</REGKEY></P>"
      "<P><TITLE>Three</TITLE><ADDRESS>u3</ADDRESS><REGKEY>k3</REGKEY></P></PROGRAMS>";
  std::string shortcutsXml = "<S><E><NAME>/r/applications/x.desktop</NAME><TARGET>tx</TARGET></E></S>";
};

// The message the Files tab gives when Remove is clicked with no line chosen, whether nothing was
// searched yet or a removal just cleared the choice.
constexpr const char* kNothingChosen = "Cannot delete the specified file\n\nNo file is chosen in the list.";

class CleanupWindow : public ::testing::Test {
 protected:
  // Services with both fakes and no cleanupFolders. The Files tab test built with these still
  // expects a file under a temporary folder to be deleted.
  frmCleanupTools::Services services() {
    frmCleanupTools::Services s;
    s.library = &library_;
    s.remote = &remote_;
    return s;
  }
  // The same with the Files tab's allowed folders given by the test.
  frmCleanupTools::Services servicesAllowing(const std::vector<std::string>* folders) {
    frmCleanupTools::Services s = services();
    // Captures the pointer, not the vector, so a test that changes the vector after the window is
    // built changes what the next removal allows.
    s.cleanupFolders = [folders] { return *folders; };
    return s;
  }
  // The look-for text may be a name pattern such as "*.tmp" or a choice such as "(size = 0)".
  void searchFiles(frmCleanupTools& window, const std::string& folder, const char* lookFor) {
    window.txtSearchPath()->setText(QString::fromStdString(folder));
    window.cboLookFor()->setCurrentText(QString::fromLatin1(lookFor));
    window.imgSearch_Click();
  }
  // The fakes are shared by every window a test builds, so recorded calls and requests pile up
  // across windows in one test.
  FakeLibrary library_;
  FakeRemote remote_;
  RecordingUi ui_;
  // Declared after ui_ because members are built in declaration order: the recording UI must exist
  // before ScopedUi is built with it, and it is destroyed after it.
  ScopedUi scoped_{ui_};
};

TEST_F(CleanupWindow, LocalProgramsListedAfterTheRetryAndRemovalLeftToThePackageManager) {
  frmCleanupTools window(services());
  EXPECT_TRUE(window.page(1)->isVisibleTo(&window));
  EXPECT_EQ(window.lstPrograms()->count(), 0) << "nothing is listed before a click";
  // The first call offers length 1 for each list, which the fake refuses while reporting the
  // needed sizes. The test expects the retry to offer the names' size plus 100.
  window.Image1_Click();
  ASSERT_EQ(library_.programCalls.size(), 2u);
  EXPECT_EQ(library_.programCalls[0], (std::vector<int32_t>{1, 1, 1}));
  const int32_t needed = static_cast<int32_t>(platform::joinItemList(library_.names).size());
  EXPECT_EQ(library_.programCalls[1][0], needed + 100);
  EXPECT_EQ(lines(window.lstPrograms()), library_.names);
  // A repeat click refills the list rather than adding to it, so the count stays at three
  // programs.
  window.Image1_Click();
  EXPECT_EQ(window.lstPrograms()->count(), 3) << "a second click shows each line once";

  window.lstPrograms()->setCurrentRow(1);
  window.lstPrograms_Click();
  EXPECT_EQ(window.lblProgramsMoreInfo()->text().toStdString(),
            "Register key :\nbeta\n\nUninstall string:\napt-get remove beta");
  // Scripts the answer to the next question only; the failure messages that follow need none.
  ui_.answerNext(MessageResult::kYes);
  window.Image2_Click();
  EXPECT_EQ(library_.removedKeys, (std::vector<std::string>{"beta"}));
  ASSERT_EQ(ui_.messageBoxes().size(), 3u);
  EXPECT_EQ(ui_.messageBoxes()[0].text, "You are about to remove the selected program , do you want to continue ?");
  EXPECT_EQ(ui_.messageBoxes()[0].title, "Remove Program");
  EXPECT_EQ(ui_.messageBoxes()[1].text, "The program you selected couldn't be deleted!");
  EXPECT_NE(ui_.messageBoxes()[2].text.find("apt-get remove beta"), std::string::npos);
  // Status 0 keeps listing, details and removal local, so no request reaches the fake link.
  EXPECT_TRUE(remote_.requests.empty());
}

// A desktop's fifteen hundred programs fill every list past 32,000 bytes: all are listed, and
// the last line's details are the last program's.
TEST_F(CleanupWindow, EveryInstalledProgramIsListed) {
  // The three default programs are replaced by 1500, so each joined list passes 32,000 bytes and
  // the sized retry must carry a large list.
  library_.names.clear();
  library_.keys.clear();
  library_.commands.clear();
  for (int i = 0; i < 1500; ++i) {
    library_.names.push_back("desktop-package-" + std::to_string(i) + " 2:1.24.0-3+deb12u1");
    library_.keys.push_back("desktop-package-" + std::to_string(i) + ":amd64");
    library_.commands.push_back("apt-get remove desktop-package-" + std::to_string(i) + ":amd64");
  }
  ASSERT_GT(platform::joinItemList(library_.keys).size(), 32000u);
  frmCleanupTools window(services());
  window.Image1_Click();
  EXPECT_EQ(lines(window.lstPrograms()), library_.names);
  // No lstPrograms_Click follows: setting the current row alone must update the details, and row
  // 1499 must map to the 1500th key and command.
  window.lstPrograms()->setCurrentRow(1499);
  EXPECT_EQ(window.lblProgramsMoreInfo()->text().toStdString(),
            "Register key :\ndesktop-package-1499:amd64\n\nUninstall string:\napt-get remove desktop-package-1499:amd64");
}

TEST_F(CleanupWindow, RemotePathOnlyWhenConnectedAndListsStayInStep) {
  remote_.status = 1;   // listening: no tested computer to ask
  frmCleanupTools window(services());
  window.Image1_Click();
  EXPECT_TRUE(remote_.requests.empty());
  EXPECT_EQ(window.lstPrograms()->count(), 3) << "this computer's list";

  // Status 3 makes the next listing a request with code 1, answered with the three-program XML.
  remote_.status = 3;
  window.Image1_Click();
  EXPECT_EQ(lines(window.lstPrograms()), (std::vector<std::string>{"One", "Two", "Three"}));
  window.lstPrograms()->setCurrentRow(0);
  ui_.answerNext(MessageResult::kYes);
  window.Image2_Click();
  EXPECT_EQ(remote_.requests.back(), "2 k1");
  EXPECT_EQ(lines(window.lstPrograms()), (std::vector<std::string>{"Two", "Three"}));
  EXPECT_EQ(window.lstPrograms()->currentRow(), -1) << "no line is chosen after a removal";
  // With no line chosen the details are cleared too, so they never describe a removed program.
  EXPECT_TRUE(window.lblProgramsMoreInfo()->text().isEmpty());
  // Line 1 now names the former third entry in every list.
  window.lstPrograms()->setCurrentRow(1);
  window.lstPrograms_Click();
  EXPECT_EQ(window.lblProgramsMoreInfo()->text().toStdString(), "Register key :\nk3\n\nUninstall string:\nu3");
  ui_.answerNext(MessageResult::kYes);
  window.Image2_Click();
  EXPECT_EQ(remote_.requests.back(), "2 k3");

  // No answer in time: the last list received is shown again; a refused removal says so.
  remote_.answers = false;
  window.Image1_Click();
  // Three lines means the whole list received earlier is shown, including the two programs removed
  // since it arrived.
  EXPECT_EQ(window.lstPrograms()->count(), 3);
  remote_.answers = true;
  // A removal answered with 0 deleted must leave the list unchanged and report the failure.
  remote_.deleteResult = 0;
  window.lstPrograms()->setCurrentRow(0);
  ui_.answerNext(MessageResult::kYes);
  window.Image2_Click();
  EXPECT_EQ(ui_.messageBoxes().back().text, "The program you selected couldn't be deleted!");
  EXPECT_EQ(window.lstPrograms()->count(), 3);
}

TEST_F(CleanupWindow, AProgramWithoutAKeyIsNeverSentForRemoval) {
  remote_.status = 3;
  // The one program has a title and an address but no REGKEY element.
  remote_.programsXml = "<L><P><TITLE>NoKey</TITLE><ADDRESS>u</ADDRESS></P></L>";
  frmCleanupTools window(services());
  window.Image1_Click();
  ASSERT_EQ(window.lstPrograms()->count(), 1);
  window.lstPrograms()->setCurrentRow(0);
  ui_.answerNext(MessageResult::kYes);
  window.Image2_Click();
  // Only the listing request is sent: the removal is refused before any request with code 2.
  EXPECT_EQ(remote_.requests, (std::vector<std::string>{"1 "}));
  EXPECT_EQ(ui_.messageBoxes().back().text, "The program you selected couldn't be deleted!");
}

// A tested computer's list cut short ends in a line that names no shortcut: deleting it asks
// the tested computer nothing.
TEST_F(CleanupWindow, TheLineThatEndsACutShortcutListIsNeverSentForDeletion) {
  remote_.status = 3;
  // The second entry names the cut line and has an empty target. It is listed, but it names
  // nothing to delete.
  remote_.shortcutsXml = "<S><E><NAME>/r/applications/x.desktop</NAME><TARGET>tx</TARGET></E><E><NAME>" +
                         std::string(hvx::cleanup::kCleanupListCutLine) + "</NAME><TARGET></TARGET></E></S>";
  frmCleanupTools window(services());
  window.Image3_Click();
  ASSERT_EQ(window.lstStartMenu()->count(), 2);
  window.lstStartMenu()->setCurrentRow(1);
  ui_.answerNext(MessageResult::kYes);
  window.Image4_Click();
  // Only the listing request with code 5 appears; deleting the cut line sends nothing.
  EXPECT_EQ(remote_.requests, (std::vector<std::string>{"5 "}));
  EXPECT_EQ(ui_.messageBoxes().back().text, "The program you selected couldn't be deleted!");
  EXPECT_EQ(window.lstStartMenu()->count(), 2);
}

// Each question whose Yes removes opens on No: a user who answers with Return keeps the program
// and every shortcut (Return once deleted the shortcut the user had only chosen).
TEST_F(CleanupWindow, EveryRemovingQuestionOpensOnNoAndReturnRemovesNothing) {
  // Each case gives the question's title and the clicks that bring it up, choosing row 1 where one
  // line is removed.
  const struct {
    const char* title;
    std::function<void(frmCleanupTools&)> ask;
  } cases[] = {
      {"Remove Program",
       [](frmCleanupTools& w) {
         w.Image1_Click();
         w.lstPrograms()->setCurrentRow(1);
         w.Image2_Click();
       }},
      {"Remove invalid shortcut",
       [](frmCleanupTools& w) {
         w.Image3_Click();
         w.lstStartMenu()->setCurrentRow(1);
         w.Image4_Click();
       }},
      {"Remove all invalid shorcuts",
       [](frmCleanupTools& w) {
         w.Image3_Click();
         w.Image5_Click();
       }},
  };
  // Each case gets a new window but all share one library_. Empty removal lists at the end of each
  // case therefore prove that no case so far removed anything.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    frmCleanupTools window(services());
    // Counted first because ui_ keeps every message from earlier cases.
    const size_t boxes = ui_.messageBoxes().size();
    c.ask(window);   // no answer scripted: the box gets the one it opens on, as Return gives
    ASSERT_EQ(ui_.messageBoxes().size(), boxes + 1) << "one question, no result";
    EXPECT_EQ(ui_.messageBoxes().back().title, c.title);
    EXPECT_EQ(ui_.messageBoxes().back().opensOn, MessageResult::kNo);
    EXPECT_TRUE(library_.removedKeys.empty());
    EXPECT_TRUE(library_.deletedPaths.empty());
  }
}

TEST_F(CleanupWindow, ShortcutsListedDeletedAndAFailedDeletionReported) {
  frmCleanupTools window(services());
  window.Image3_Click();
  EXPECT_EQ(lines(window.lstStartMenu()), (std::vector<std::string>{"a", "b", "c"}));
  window.lstStartMenu()->setCurrentRow(1);
  window.lstStartMenu_Click();
  // The details show the target, then the path's folder from "applications/" on; for b that is
  // "applications/kde/".
  EXPECT_EQ(window.lblStartMenuMoreInfo()->text().toStdString(), "Target:\ngone-b\n\nPath:\napplications/kde/");
  ui_.answerNext(MessageResult::kNo);
  window.Image4_Click();
  EXPECT_TRUE(library_.deletedPaths.empty()) << "No deletes nothing";
  window.lstStartMenu()->setCurrentRow(1);
  ui_.answerNext(MessageResult::kYes);
  window.Image4_Click();
  EXPECT_EQ(library_.deletedPaths, (std::vector<std::string>{"/home/u/.local/share/applications/kde/b.desktop"}));
  EXPECT_EQ(lines(window.lstStartMenu()), (std::vector<std::string>{"a", "c"}));

  library_.failDeletionAt = 2;   // the first of the rest goes, the next one fails
  ui_.answerNext(MessageResult::kYes);
  // Remove all works through the remaining a and c. a succeeds and brings the deletion count to 2;
  // c then fails, so one failure message is shown and c stays listed.
  window.Image5_Click();
  EXPECT_EQ(library_.deletedPaths.size(), 2u);
  EXPECT_EQ(ui_.messageBoxes().back().text, "The shortcuts couldn't be deleted!");
  EXPECT_EQ(lines(window.lstStartMenu()), (std::vector<std::string>{"c"}));
  // The window's own joined path list must shrink with the deletions and keep only c's path.
  EXPECT_EQ(platform::splitItemList(window.shortcutPaths()), (std::vector<std::string>{"/home/u/c.desktop"}));
}

TEST_F(CleanupWindow, FilesTabSearchesAndDeletesOnlyWhatMayBeDeleted) {
  hvx::testsupport::TempFolder tree("hvx-cleanup-files");
  // sub/b.tmp exercises the subfolder search, and keep.txt must not match "*.tmp".
  for (const char* f : {"a.tmp", "sub/b.tmp", "keep.txt"}) hvx::testsupport::WriteFile(tree.path() + "/" + f, "x");
  hvx::testsupport::WriteFile(tree.path() + "/ro.tmp", "x");
  ::chmod((tree.path() + "/ro.tmp").c_str(), 0444);

  frmCleanupTools window(services());
  window.tabCleanupTools_Click(3);
  EXPECT_TRUE(window.page(3)->isVisibleTo(&window));
  EXPECT_EQ(window.cboLookFor()->currentText(), "*.tmp");
  EXPECT_TRUE(window.chkSubfolders()->isChecked());
  window.imgRemove_Click();
  EXPECT_EQ(ui_.messageBoxes().back().text, kNothingChosen);

  // A folder that does not exist gives "Invalid path" rather than an empty list.
  window.txtSearchPath()->setText(QString::fromStdString(tree.path() + "/missing"));
  window.imgSearch_Click();
  EXPECT_EQ(ui_.messageBoxes().back().text, "Invalid path");

  window.txtSearchPath()->setText(QString::fromStdString(tree.path()));
  window.imgSearch_Click();
  // The top folder's files come before the subfolder's: a.tmp and ro.tmp, then b.tmp from sub.
  EXPECT_EQ(lines(window.lstFiles()), (std::vector<std::string>{"a.tmp", "ro.tmp", "b.tmp"}));
  EXPECT_EQ(window.lblFilesMoreInfo2()->text(), " 3 file(s) found");
  EXPECT_EQ(window.imgSearch()->toolTip(), "Search");

  window.lstFiles()->setCurrentRow(1);
  window.lstFiles_Click();
  EXPECT_EQ(window.lblFilesMoreInfo1()->text().toStdString(), "Path:\n" + tree.path() + "/ro.tmp");
  // On POSIX, unlinking depends on the folder's write permission, not the file's mode. Keeping
  // ro.tmp therefore shows that the window itself refuses the file, with exactly one message.
  const size_t boxes = ui_.messageBoxes().size();
  window.imgRemove_Click();
  EXPECT_EQ(ui_.messageBoxes().size(), boxes + 1) << "a read-only file is not deleted without forcing";
  EXPECT_TRUE(fs::exists(tree.path() + "/ro.tmp"));
  window.lstFiles()->setCurrentRow(0);
  // Row 0 is a.tmp. Removing it takes it out of both the list and foundFiles, so ro.tmp becomes
  // the first found file.
  window.imgRemove_Click();
  EXPECT_FALSE(fs::exists(tree.path() + "/a.tmp"));
  EXPECT_EQ(lines(window.lstFiles()), (std::vector<std::string>{"ro.tmp", "b.tmp"}));
  EXPECT_EQ(window.foundFiles().front().path, tree.path() + "/ro.tmp");
  EXPECT_TRUE(fs::exists(tree.path() + "/keep.txt"));

  // With subfolders off, the new search covers only the top folder, where ro.tmp is all that is
  // left.
  window.chkSubfolders()->setChecked(false);
  window.imgSearch_Click();
  EXPECT_EQ(lines(window.lstFiles()), (std::vector<std::string>{"ro.tmp"}));
  EXPECT_EQ(window.lblFilesMoreInfo2()->text(), " 1 file(s) found");
}

// A copy of what a "(size = 0)" search of /etc offered as root, under a test folder that the
// allowed folders leave outside: listed, never removed, and the message says why. As root the
// files are root-owned with the modes they have there, so ownership alone would not stop it.
TEST_F(CleanupWindow, FilesOutsideTheUsersOwnFoldersAreListedButNeverRemoved) {
  // Two separate temporary trees: system holds the files outside the allowed folders, and own is
  // the one allowed folder.
  hvx::testsupport::TempFolder system("hvx-cleanup-system"), own("hvx-cleanup-own");
  const std::string etc = system.path() + "/etc";
  // security/opasswd lies in a subfolder, so it is listed after the three top-level files.
  const std::vector<std::pair<std::string, mode_t>> files = {
      {".pwd.lock", 0600}, {"environment", 0644}, {"subuid", 0644}, {"security/opasswd", 0600}};
  for (const auto& [name, mode] : files) {
    hvx::testsupport::WriteFile(etc + "/" + name, "");
    ASSERT_EQ(::chmod((etc + "/" + name).c_str(), mode), 0);
  }
  // Ownership is checked only as root, where the files are created root-owned.
  const bool root = ::geteuid() == 0;
  struct stat st {};
  ASSERT_EQ(::lstat((etc + "/subuid").c_str(), &st), 0);
  if (root) {
    EXPECT_EQ(st.st_uid, 0u);
  }
  // The link lets the second search reach the same files through a path that begins inside the
  // allowed folder; the window must still refuse them.
  fs::create_directory_symlink(system.path(), own.path() + "/link");   // a way in through the user's folder

  std::vector<std::string> allowed{own.path()};
  frmCleanupTools window(servicesAllowing(&allowed));
  const std::string why =
      "Cannot delete the specified file\n\nOnly files in your own folders (your home folder and the temporary "
      "folders) are removed; a file found elsewhere is listed only.";
  for (const std::string& start : {etc, own.path() + "/link/etc"}) {
    searchFiles(window, start, "(size = 0)");
    ASSERT_EQ(lines(window.lstFiles()), (std::vector<std::string>{".pwd.lock", "environment", "subuid", "opasswd"}))
        << start;
    // Each row in turn must get the explanation, and no row may leave the list.
    for (int row = 0; row < 4; ++row) {
      window.lstFiles()->setCurrentRow(row);
      window.imgRemove_Click();
      EXPECT_EQ(ui_.messageBoxes().back().text, why) << start << " row " << row;
    }
    EXPECT_EQ(window.lstFiles()->count(), 4);
  }
  for (const auto& [name, mode] : files) EXPECT_TRUE(fs::exists(etc + "/" + name)) << name;

  // The same file inside an allowed folder is removed: the folder is what stopped it.
  allowed = {system.path()};
  // Row 2 is subuid, found through the link path. It now lies under an allowed folder and is
  // deleted, while the other files stay.
  window.lstFiles()->setCurrentRow(2);
  window.imgRemove_Click();
  EXPECT_FALSE(fs::exists(etc + "/subuid"));
  EXPECT_TRUE(fs::exists(etc + "/.pwd.lock"));
  // No allowed folder at all removes nothing.
  allowed.clear();
  window.lstFiles()->setCurrentRow(0);
  window.imgRemove_Click();
  EXPECT_EQ(ui_.messageBoxes().back().text, why);
  EXPECT_TRUE(fs::exists(etc + "/.pwd.lock"));
}

// After a removal Qt would make the next line current: a second Remove must not delete a file
// the user never chose.
TEST_F(CleanupWindow, AfterARemovalNoLineIsChosenAndASecondRemoveDeletesNothing) {
  hvx::testsupport::TempFolder tree("hvx-cleanup-choice");
  for (const char* f : {"a.tmp", "b.tmp", "c.tmp"}) hvx::testsupport::WriteFile(tree.path() + "/" + f, "x");
  // The tree itself is allowed, so every listed file may be removed.
  const std::vector<std::string> allowed{tree.path()};
  frmCleanupTools window(servicesAllowing(&allowed));
  searchFiles(window, tree.path(), "*.tmp");
  ASSERT_EQ(lines(window.lstFiles()), (std::vector<std::string>{"a.tmp", "b.tmp", "c.tmp"}));

  window.lstFiles()->setCurrentRow(1);
  window.lstFiles_Click();
  EXPECT_EQ(window.lblFilesMoreInfo1()->text().toStdString(), "Path:\n" + tree.path() + "/b.tmp");
  window.imgRemove_Click();
  EXPECT_FALSE(fs::exists(tree.path() + "/b.tmp"));
  // Qt would otherwise make the next line current. The window must leave no line current and none
  // selected.
  EXPECT_EQ(window.lstFiles()->currentRow(), -1);
  EXPECT_TRUE(window.lstFiles()->selectedItems().isEmpty());
  EXPECT_TRUE(window.lblFilesMoreInfo1()->text().isEmpty()) << "the removed file's path is no longer shown";

  const size_t boxes = ui_.messageBoxes().size();
  // A second Remove right away must find nothing chosen rather than delete c.tmp.
  window.imgRemove_Click();
  ASSERT_EQ(ui_.messageBoxes().size(), boxes + 1);
  EXPECT_EQ(ui_.messageBoxes().back().text, kNothingChosen);
  EXPECT_TRUE(fs::exists(tree.path() + "/a.tmp"));
  EXPECT_TRUE(fs::exists(tree.path() + "/c.tmp"));
  EXPECT_EQ(lines(window.lstFiles()), (std::vector<std::string>{"a.tmp", "c.tmp"}));
  // foundFiles stays in step with the list: two entries after one removal.
  EXPECT_EQ(window.foundFiles().size(), 2u);
}

// The path shown names the file Remove deletes however the line was chosen: the arrow keys
// move the current line without a click, and a line no longer selected names nothing.
TEST_F(CleanupWindow, ThePathShownIsTheFileRemoveDeletesHoweverTheLineWasChosen) {
  hvx::testsupport::TempFolder tree("hvx-cleanup-keys");
  for (const char* f : {"a.tmp", "b.tmp", "c.tmp"}) hvx::testsupport::WriteFile(tree.path() + "/" + f, "x");
  const std::vector<std::string> allowed{tree.path()};
  frmCleanupTools window(servicesAllowing(&allowed));
  searchFiles(window, tree.path(), "*.tmp");
  ASSERT_EQ(lines(window.lstFiles()), (std::vector<std::string>{"a.tmp", "b.tmp", "c.tmp"}));
  const auto shown = [&window] { return window.lblFilesMoreInfo1()->text().toStdString(); };
  // Sends a key press straight to the list, so the current row moves the way the keyboard moves
  // it, with no click handler run.
  const auto press = [&window](Qt::Key key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window.lstFiles(), &down);
  };

  window.lstFiles()->setCurrentRow(0);
  EXPECT_EQ(shown(), "Path:\n" + tree.path() + "/a.tmp");
  press(Qt::Key_Down);
  ASSERT_EQ(window.lstFiles()->currentRow(), 1) << "the key moved the current line";
  EXPECT_EQ(shown(), "Path:\n" + tree.path() + "/b.tmp");
  // Clearing the selection leaves the current row at 1 but must empty the label, since nothing
  // selected is left to remove.
  window.lstFiles()->clearSelection();
  EXPECT_EQ(shown(), "") << "Remove would delete nothing";
  // Down moves from the kept current row 1 to row 2 and makes c.tmp the shown file.
  press(Qt::Key_Down);
  ASSERT_EQ(window.lstFiles()->currentRow(), 2);
  EXPECT_EQ(shown(), "Path:\n" + tree.path() + "/c.tmp");

  // Only c.tmp, the file shown, is deleted.
  window.imgRemove_Click();
  EXPECT_FALSE(fs::exists(tree.path() + "/c.tmp"));
  EXPECT_TRUE(fs::exists(tree.path() + "/a.tmp"));
  EXPECT_TRUE(fs::exists(tree.path() + "/b.tmp"));
}

// Clicks that arrive while the walk serves events (queued here, all in one pass): Stop then
// Search starts one new walk after the first has returned, never one inside it; Stop, Search,
// Stop leaves the stopped search as it was.
TEST_F(CleanupWindow, StopThenSearchNeverNestsASecondWalk) {
  hvx::testsupport::TempFolder tree("hvx-cleanup-walks");
  // One top-level file and three subfolders give the walk several folders to pass through, so
  // queued clicks arrive while it is still going.
  for (const char* f : {"top.tmp", "s1/a.tmp", "s2/b.tmp", "s3/c.tmp"})
    hvx::testsupport::WriteFile(tree.path() + "/" + f, "x");
  const std::vector<std::string> allowed{tree.path()};
  frmCleanupTools window(servicesAllowing(&allowed));
  const std::vector<std::string> all{"top.tmp", "a.tmp", "b.tmp", "c.tmp"};
  // Names from the window's found list, checked against the widget's lines.
  auto found = [&window] {
    std::vector<std::string> out;
    for (const FoundFile& f : window.foundFiles()) out.push_back(f.name);
    return out;
  };

  struct Case {
    int clicks;   // queued clicks on the Search button during the first folder
    std::vector<std::string> expected;
  };
  // Clicks arriving mid-walk: 2 is Stop then Search, giving a new walk that finds all four files.
  // 3 adds a final Stop and 1 is Stop alone; both must end with nothing found and " 0 file(s)
  // found".
  for (const Case& c : {Case{2, all}, Case{3, {}}, Case{1, {}}}) {
    // Queued, so the lambda runs only once events are served, which happens inside the walk that
    // searchFiles starts; c lives through that call.
    QMetaObject::invokeMethod(
        &window, [&window, &c] { for (int i = 0; i < c.clicks; ++i) window.imgSearch_Click(); }, Qt::QueuedConnection);
    searchFiles(window, tree.path(), "*.tmp");
    EXPECT_EQ(found(), c.expected) << c.clicks << " clicks";
    EXPECT_EQ(lines(window.lstFiles()), c.expected) << c.clicks << " clicks";
    EXPECT_EQ(window.lblFilesMoreInfo2()->text().toStdString(),
              " " + std::to_string(c.expected.size()) + " file(s) found");
    // Whatever the clicks, the window ends each case idle: the tooltip reads Search again and
    // Remove is enabled.
    EXPECT_EQ(window.imgSearch()->toolTip(), "Search");
    EXPECT_TRUE(window.imgRemoveButton()->isEnabled());
  }
  // Idle again: one click is a whole search.
  searchFiles(window, tree.path(), "*.tmp");
  // All four files in order: the top folder's file first, then s1, s2 and s3.
  EXPECT_EQ(found(), all);
}

}  // namespace
}  // namespace hvx::desk
