#pragma once
// The batch window: a tree of every test the system offers, the number of passes and the batch
// log, saved to and loaded from batch files, and the batch run (every ticked test once per
// pass, on a new engine in a new test window, or on the tested computer while the remote link
// is connected).
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desk/main/global_settings.h"
#include "desk/pages/main_window_services.h"
#include "desk/testrun/batch/batch_test_file.h"
#include "desk/testrun/batch/remote_batch_link.h"
#include "desk/testrun/leave_field_check.h"
#include "desk/testrun/run_test_window.h"
#include "testlib/engine/test_main.h"
#include "testlib/log/log_file.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace hvx::desk {

class BatchTestTree;

class frmBatchFile : public QDialog {
  Q_OBJECT
 public:
  enum class FileDialog { kOpenBatch, kSaveBatch, kSaveLog };

  struct Services {
    IHardwareFacade* hardware = nullptr;   // cores, drives and adapters (required)
    // Where a log name without a folder goes: the per-user data folder when empty.
    std::string logFolder;
    IRemoteBatchLink* remote = nullptr;    // null: remoteBatchLink()
    const GlobalSettingsRecord* globals = nullptr;   // null: GlobalSettings()
    TestRunOptions runOptions;
    // Null: HVXTest's engine and RunTestWindow.
    std::function<std::shared_ptr<hvxtest::CTestMain>()> makeEngine;
    EngineRunWindow runWindow;
    // The chosen file name, "" when cancelled. Null: the Qt file dialogs.
    std::function<std::string(FileDialog, const std::string& current)> selectFile;
  };

  static constexpr const char* kPassesMessage = "Number of test passes must be a number between 1 and 1000";
  static constexpr const char* kNetCardsMessage = "An error has occured while search for net cards";

  explicit frmBatchFile(Services services, QWidget* parent = nullptr);
  ~frmBatchFile() override;

  // The batch file loaded when the window opens and written by Save.
  const std::string& BatchFile() const { return batchFile_; }
  void BatchFile(std::string path) { batchFile_ = std::move(path); }

  // Opening: builds the tree, creates the file object and loads BatchFile (done when shown).
  void Form_Load();
  // The user ticks or clears a node: its descendants follow.
  void tvTests_NodeCheck(QTreeWidgetItem* node);
  void chkSaveLogToFile_Click();
  // Runs the passes check now, as the focus leaving the field for another control does.
  void txtNoOfPasses_LostFocus();
  void imgBrowseLogFile_Click();
  void imgViewLog_Click();
  void imgSave_Click();
  void imgSaveAs_Click();
  void imgLoad_Click();
  void imgRun_Click();
  void imgClose_Click();

  // What tests and callers read.
  QTreeWidget* tvTests() const;
  QTreeWidgetItem* node(const std::string& key) const;
  std::vector<std::string> tickedKeys() const;   // in tree order
  QLineEdit* txtNoOfPasses() const { return txtNoOfPasses_; }
  QCheckBox* chkSaveLogToFile() const { return chkSaveLogToFile_; }
  QLineEdit* txtFileName() const { return txtFileName_; }
  QRadioButton* rbLogRewrite(int index) const { return rbLogRewrite_[index]; }
  QToolButton* imgBrowseLogFile() const { return imgBrowseLogFile_; }
  const CBatchTestFile& batchTestFile() const { return mobjBatchTestFile_; }
  // The engine of the last run (kept until the next run or the window's end).
  const std::shared_ptr<hvxtest::CTestMain>& mvaroMainTest() const { return mvaroMainTest_; }
  // The whole log path of a name as typed, as every batch-log message names it: a leading "~/"
  // is the home folder; a name without a folder lies in the log folder; any other name without
  // a leading "/" is taken from the program's working folder.
  std::string logPath(const std::string& name) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;   // every way the window closes (the unload)

 private:
  void buildControls();
  void buildTree();
  bool LoadBatchFileInControls(std::string& strErrorMsg);
  void saveTo(bool choose);
  std::string SelectBatchTestFileName(bool open);
  void takeKeyboardBack();
  void setChecked(QTreeWidgetItem* item, bool on);
  void tellTicks();
  void unload();

  Services services_;
  std::string batchFile_;
  CBatchTestFile mobjBatchTestFile_;
  std::shared_ptr<hvxtest::CTestMain> mvaroMainTest_;
  int32_t glngNetCardsNo_ = 0;
  bool loaded_ = false;
  bool unloaded_ = false;
  bool fromCode_ = false;   // ticks set by code raise no NodeCheck

  BatchTestTree* tvTests_ = nullptr;
  QLineEdit* txtNoOfPasses_ = nullptr;
  LeaveFieldCheck* passesCheck_ = nullptr;   // owned by the field
  QCheckBox* chkSaveLogToFile_ = nullptr;
  QLineEdit* txtFileName_ = nullptr;
  QToolButton* imgBrowseLogFile_ = nullptr;
  QToolButton* imgViewLog_ = nullptr;
  QRadioButton* rbLogRewrite_[2] = {nullptr, nullptr};
  QButtonGroup* logChoice_ = nullptr;
};

// Batch windows open now (each one counts from its load to its unload).
int BatchWindowsOpen();

// The warning Run shows when the batch log cannot be used (a file that is neither new nor a
// batch log of ours), or cannot be re-written (a file the program cannot prove it wrote as it
// is now, one a run of the program left unfinished, or the record of the batch logs busy): it
// names the file by its whole path and says why and what the user may do, in words chosen by
// the refusal's kind; the batch does not run.
std::string BatchLogRefusalText(const std::string& path, const hvxtest::BatchLogRefusal& refusal);

}  // namespace hvx::desk
