#pragma once
// A batch window on a fake machine whose test window is replaced by a recording one: it keeps
// each run's engine and the batch-log values during the run, and does what a test asks meanwhile.
#include <gtest/gtest.h>

#include <QTreeWidgetItem>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desk/testrun/batch/frm_batch_file.h"
#include "desk/testrun/batch_log.h"
#include "platform/fakes/recording_ui.h"
#include "tests/desk_starters/starter_support.h"
#include "tests/desk_testrun/test_support.h"

namespace hvx::desk::testing {

class BatchWindow : public ::testing::Test {
 protected:
  BatchWindow() { folder_ = scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }

  frmBatchFile::Services services() {
    frmBatchFile::Services s;
    s.hardware = &machine_;
    s.logFolder = folder_.string();
    s.globals = &globals_;
    s.selectFile = [this](frmBatchFile::FileDialog kind, const std::string&) {
      dialogs_.push_back(kind);
      return chosen_;
    };
    s.runWindow = [this](QWidget*, const std::shared_ptr<hvxtest::CTestMain>& engine, const TestRunOptions& options) {
      EXPECT_FALSE(options.forwardLogComment);
      runs_.push_back(engine);
      duringRun_ = batchLogState();
      if (duringRunDo_) duringRunDo_();
      return std::string();
    };
    return s;
  }
  std::unique_ptr<frmBatchFile> open(const std::string& file = {}) {
    auto window = std::make_unique<frmBatchFile>(services());
    window->BatchFile(file);
    window->Form_Load();
    return window;
  }
  std::vector<std::string> boxes() const {
    std::vector<std::string> texts;
    for (const auto& box : ui_.messageBoxes()) texts.push_back(box.title + ": " + box.text);
    return texts;
  }
  static void userTicks(frmBatchFile& window, const std::string& key, bool on) {
    window.node(key)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);   // raises NodeCheck
  }

  platform::fakes::RecordingUi ui_;
  platform::fakes::ScopedUi scopedUi_{ui_};
  FakeMachine machine_;
  GlobalSettingsRecord globals_;
  std::filesystem::path folder_;
  std::string chosen_;
  std::vector<frmBatchFile::FileDialog> dialogs_;
  std::vector<std::shared_ptr<hvxtest::CTestMain>> runs_;
  BatchLogState duringRun_;
  std::function<void()> duringRunDo_;   // what happens while the run's window would be open
};

}  // namespace hvx::desk::testing
