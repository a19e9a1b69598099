#pragma once
// The clean-up window: installed programs, invalid menu shortcuts (on this computer through
// HVXUtils, on the tested one through the remote link while it is connected) and temporary
// files (always this computer). Lists are kept as item lists, entry n of each list belonging to
// line n - 1 of its list box; a removal takes the entry out of the lists and the line out of
// the box together, so they never drift apart.
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cleanup/cleanup_library.h"
#include "cleanup/cleanup_list_parser.h"
#include "desk/tools/cleanup_folders.h"
#include "desk/tools/temp_file_search.h"
#include "desk/tools/tools_links.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabBar;
class QTimer;

namespace hvx::desk {

class frmCleanupTools final : public QDialog {
  Q_OBJECT
 public:
  struct Services {
    IToolsRemoteLink* remote = nullptr;     // null: never connected
    cleanup::ICleanupLibrary* library = nullptr;  // null: HVXUtils itself
    std::string programFolder;              // ButtonsImage
    const platform::SysRoot* mounts = nullptr;   // null: the system's
    CleanupFolders cleanupFolders;          // where Files may delete; null: userCleanupFolders
  };
  explicit frmCleanupTools(Services services, QWidget* owner = nullptr);
  ~frmCleanupTools() override;

  // Event handlers, by the names of their controls.
  void tabCleanupTools_Click(int tab);   // 1-3
  void Image1_Click();    // list programs
  void Image2_Click();    // remove the chosen program
  void lstPrograms_Click();
  void Image3_Click();    // list invalid shortcuts
  void Image4_Click();    // delete the chosen shortcut
  void Image5_Click();    // delete all listed shortcuts
  void lstStartMenu_Click();
  void imgSearch_Click();
  void imgRemove_Click();
  void lstFiles_Click();

  // Controls and lists, for the windows' tests.
  QTabBar* tabCleanupTools() const { return tab_; }
  QListWidget* lstPrograms() const { return lstPrograms_; }
  QListWidget* lstStartMenu() const { return lstStartMenu_; }
  QListWidget* lstFiles() const { return lstFiles_; }
  QLabel* lblProgramsMoreInfo() const { return lblProgramsMoreInfo_; }
  QLabel* lblStartMenuMoreInfo() const { return lblStartMenuMoreInfo_; }
  QLabel* lblFilesMoreInfo1() const { return lblFilesMoreInfo1_; }
  QLabel* lblFilesMoreInfo2() const { return lblFilesMoreInfo2_; }
  QLineEdit* txtSearchPath() const { return txtSearchPath_; }
  QComboBox* cboLookFor() const { return cboLookFor_; }
  QComboBox* drvSearchDrive() const { return drvSearchDrive_; }
  QListWidget* dirSearch() const { return dirSearch_; }
  QCheckBox* chkSubfolders() const { return chkSubfolders_; }
  QCheckBox* chkSystemFiles() const { return chkSystemFiles_; }
  QCheckBox* chkVolume() const { return chkVolume_; }
  QPushButton* imgSearch() const { return imgSearch_; }
  QPushButton* imgRemoveButton() const { return imgRemove_; }
  QFrame* page(int tab) const;
  const std::string& programNames() const { return names_; }
  const std::string& registryKeys() const { return keys_; }
  const std::string& uninstallStrings() const { return uninstall_; }
  const std::string& shortcutPaths() const { return paths_; }
  const std::string& shortcutTargets() const { return targets_; }
  const std::vector<FoundFile>& foundFiles() const { return found_; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildPrograms();
  void buildStartMenu();
  void buildFiles();
  void loadFilesTab();
  bool remoteUp();
  // A Yes/No question whose Yes removes something: it opens on No.
  bool askBeforeRemoving(const std::string& text, const std::string& title);
  void fillPrograms();
  void fillShortcuts();
  void listProgramsLocally();
  void moveSearchFolder(const std::string& folder);
  void selectDriveOf(const std::string& folder);
  void refreshFolderList();
  void setSearchButton(bool searching);
  void runSearch();
  int chosenFileLine() const;
  // The count of the files found, on the line below the path.
  void showFoundCount();
  // After a line has left a list: no line stays chosen and its details are cleared.
  static void forgetChoice(QListWidget* list, QLabel* details);
  void progressStep();

  Services services_;
  cleanup::HvxUtilsLibrary hvxUtils_;
  cleanup::ICleanupLibrary& library_;
  std::unique_ptr<cleanup::CCleanUPToolsXMLParse> parser_;
  std::unique_ptr<TempFileSearch> search_;

  // Item lists (each at most cleanup::kCleanupListCapacity bytes).
  std::string names_, uninstall_, keys_, paths_, targets_;
  // The tested computer's last answers.
  std::string lastProgramAnswer_, lastShortcutAnswer_;
  uint8_t requestKind_ = 0;

  // Files tab.
  std::vector<FoundFile> found_;
  bool stopRequested_ = true;
  int16_t progressCounter_ = 1;
  bool searching_ = false;     // the button's state: "Stop Search"
  bool walking_ = false;       // a walk is on the stack (it may already be asked to stop)
  bool searchAgain_ = false;   // Search clicked after Stop, before that walk had returned

  QTabBar* tab_ = nullptr;
  QFrame* fraPrograms_ = nullptr;
  QFrame* fraStartMenu_ = nullptr;
  QFrame* fraFiles_ = nullptr;
  QListWidget* lstPrograms_ = nullptr;
  QLabel* lblProgramsMoreInfo_ = nullptr;
  QListWidget* lstStartMenu_ = nullptr;
  QLabel* lblStartMenuMoreInfo_ = nullptr;
  QListWidget* lstFiles_ = nullptr;
  QLineEdit* txtSearchPath_ = nullptr;
  QListWidget* dirSearch_ = nullptr;
  QComboBox* drvSearchDrive_ = nullptr;
  QCheckBox* chkSubfolders_ = nullptr;
  QCheckBox* chkSystemFiles_ = nullptr;
  QCheckBox* chkVolume_ = nullptr;
  QComboBox* cboLookFor_ = nullptr;
  QPushButton* imgSearch_ = nullptr;
  QPushButton* imgRemove_ = nullptr;
  QProgressBar* prgSearchFiles_ = nullptr;
  QTimer* tmrProgressSearchFiles_ = nullptr;
  QLabel* lblFilesMoreInfo1_ = nullptr;
  QLabel* lblFilesMoreInfo2_ = nullptr;
};

}  // namespace hvx::desk
