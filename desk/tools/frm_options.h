#pragma once
// The Options dialog: the user's address data, the network tests' file paths, the summary
// report's owner/technician data, rating thresholds and sections, and the start-up wizard
// switch, on seven tabs over the settings store and GlobalSettings.
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "desk/pages/main_window_services.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace hvx::desk {

class frmOptions final : public QDialog {
  Q_OBJECT
 public:
  // The open-file dialog of Browse: the chosen file, or nullopt when cancelled.
  using BrowseFn = std::function<std::optional<std::string>(QWidget* owner, const std::string& fileName)>;

  explicit frmOptions(ISettingsStore& settings, QWidget* owner = nullptr, BrowseFn browse = {});

  // 0 all tabs, n (1-7) only tab n; set before the dialog loads.
  int32_t EnabledTabs() const { return enabledTabs_; }
  void EnabledTabs(int32_t lngTabs) { enabledTabs_ = lngTabs; }

  // Loads the dialog from the store (done by showing it; each opening loads afresh).
  void Form_Load();
  bool loaded() const { return loaded_; }
  // Clicks tab `index` (0-based) of the strip, loading the dialog first when needed.
  void selectTab(int index);
  void LoadSnapshotSettingsInControls();
  // Control number shown now, 1-7 (the visible frame), 0 when none.
  int visibleFrame() const;

  // The controls, by the names the windows use.
  QTabBar* tbsOptions() const { return tbsOptions_; }
  QLineEdit* txtUser(int i) const { return txtUser_.at(i); }
  QLineEdit* txtNetcardTests(int i) const { return txtNetcardTests_.at(i); }
  QPushButton* cmdBrowse(int i) const { return cmdBrowse_.at(i); }
  QLineEdit* txtOwner(int i) const { return txtOwner_.at(i); }
  QLineEdit* txtRatings(int i) const { return txtRatings_.at(i); }
  QCheckBox* chkSnapshot(int i) const { return chkSnapshot_.at(i); }
  QCheckBox* chkWizard() const { return chkWizard_; }
  QGroupBox* fraOptions(int i) const { return fraOptions_.at(i); }
  QPushButton* imgOK() const { return imgOK_; }
  QPushButton* imgCancel() const { return imgCancel_; }
  QPushButton* imgApply() const { return imgApply_; }

  void done(int result) override;   // closing unloads

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildFrames();
  void fitToTabStrip();
  void LoadOptionsInControls();
  void SaveOptions();
  void tbsOptions_Click();
  void showOnlyFrame(int number);
  void cmdBrowse_Click(int index);

  ISettingsStore& settings_;
  BrowseFn browse_;
  int32_t enabledTabs_ = 0;
  bool loaded_ = false;

  QTabBar* tbsOptions_ = nullptr;
  std::array<QGroupBox*, 7> fraOptions_{};
  std::array<QLineEdit*, 11> txtUser_{};
  std::array<QLineEdit*, 4> txtNetcardTests_{};
  std::array<QPushButton*, 4> cmdBrowse_{};
  std::array<QLineEdit*, 13> txtOwner_{};
  std::array<QLineEdit*, 20> txtRatings_{};
  std::array<QCheckBox*, 20> chkSnapshot_{};
  QCheckBox* chkWizard_ = nullptr;
  QPushButton* imgOK_ = nullptr;
  QPushButton* imgCancel_ = nullptr;
  QPushButton* imgApply_ = nullptr;
};

}  // namespace hvx::desk
