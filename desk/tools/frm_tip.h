#pragma once
// The tip of the day: one random tip from the program folder's "tips.txt", Next for another,
// and the "Show Tips at Start" switch (setting StartupTips).
#include <QDialog>
#include <memory>
#include <string>

#include "desk/pages/main_window_services.h"
#include "desk/tools/tip_file.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace hvx::desk {

// The reader lives as long as the program: the count is read once per run.
class TipReaderHolder {
 public:
  std::unique_ptr<CTipFile> reader;
  bool seedFromClock = true;
};

class frmTip final : public QDialog {
  Q_OBJECT
 public:
  frmTip(ISettingsStore& settings, TipReaderHolder& readers, const std::string& programFolder, QWidget* owner = nullptr);

  // The load: false when the window closed itself (a warning was shown) and is not to be
  // shown.
  bool Form_Load();
  void imgNext_Click();

  QLabel* lblTitle() const { return lblTitle_; }
  QLabel* lblText() const { return lblText_; }
  QCheckBox* chkStartTips() const { return chkStartTips_; }

  void done(int result) override;   // saves StartupTips on every way of closing

 private:
  void showTip(const CTip& tip);
  void closeNow();

  ISettingsStore& settings_;
  TipReaderHolder& readers_;
  std::string programFolder_;
  QLabel* lblTitle_;
  QLabel* lblText_;
  QCheckBox* chkStartTips_;
};

}  // namespace hvx::desk
