#pragma once
// The start-up wizard's twelve pages. The start-up loop shows one page at a time, modally,
// and picks the next from what the closed page left in wizardState() (desk/main/startup.h).
// Page index 12 is the window frmWizard13.
#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "desk/pages/main_window_services.h"
#include "desk/tools/tools_links.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace hvx::desk {

class frmOptions;

struct WizardContext {
  ISettingsStore* settings = nullptr;
  std::string programFolder;   // quick.bt and full.bt
  ToolsLinks links;
  // Run custom batch file: the batch file the user picks, "" when cancelled.
  std::function<std::string(QWidget* owner)> chooseBatchFile;
  IToolsRemoteLink& remote();

 private:
  NoToolsRemoteLink noRemote_;
};

class frmWizardPage final : public QDialog {
  Q_OBJECT
 public:
  frmWizardPage(int index, WizardContext& context, QWidget* owner = nullptr);
  ~frmWizardPage() override;

  int index() const { return index_; }
  // The page's set-up, run at each visit before it is shown.
  void Form_Load();

  // Buttons along the bottom (null where the page has none): Back, Yes, Next (Finish on page
  // 10), Cancel (Close on page 1).
  QPushButton* imgBack() const { return imgBack_; }
  QPushButton* imgEdit() const { return imgEdit_; }
  QPushButton* imgNext() const { return imgNext_; }
  QPushButton* imgCancel() const { return imgCancel_; }
  // Page 1 cmbLocal/cmbRemote, page 10 cmbStart(0)/(1), page 12 cmbAdminYes/cmbAdminNo.
  QRadioButton* option(int i) const { return options_.at(i); }
  // Page 9.
  QPushButton* imgQuick() const { return imgQuick_; }
  QPushButton* imgFull() const { return imgFull_; }
  QPushButton* imgCustom() const { return imgCustom_; }
  // Page 12.
  QLineEdit* textboxServerAddress() const { return address_; }
  QLineEdit* textboxServerPort() const { return port_; }
  // The Options dialog of pages 3-7 (created at each load), or the last one of page 2.
  frmOptions* optionsDialog() const { return options_dialog_.get(); }
  QLabel* mainText() const { return text_; }

 private:
  void buildButtons();
  void common(int16_t direction);
  void next();
  void back();
  void cancel();
  void yes();
  void runBatch(const char* fileName, const char* missingText);
  bool ConnectToServer();

  int index_;
  WizardContext& context_;
  QLabel* text_ = nullptr;
  QPushButton* imgBack_ = nullptr;
  QPushButton* imgEdit_ = nullptr;
  QPushButton* imgNext_ = nullptr;
  QPushButton* imgCancel_ = nullptr;
  QPushButton* imgQuick_ = nullptr;
  QPushButton* imgFull_ = nullptr;
  QPushButton* imgCustom_ = nullptr;
  std::array<QRadioButton*, 2> options_{};
  QLineEdit* address_ = nullptr;
  QLineEdit* port_ = nullptr;
  std::unique_ptr<frmOptions> options_dialog_;
};

// The tab of the Options dialog that each page's Yes opens (pages 2-7), 0 for the others.
int wizardOptionsTab(int index);
// The caption of page `index` at wizard step `step`.
std::string wizardCaption(int index, int16_t step);

// The twelve page objects, created once, shown by the start-up loop.
class WizardPages {
 public:
  WizardPages(WizardContext context, QWidget* owner);
  ~WizardPages();
  // Loads page `index` (1-12) and shows it modally through the context's showModal; false for
  // an index without a page.
  bool showPage(int index);
  frmWizardPage* page(int index) const;
  WizardContext& context() { return context_; }

 private:
  WizardContext context_;
  std::array<std::unique_ptr<frmWizardPage>, 12> pages_;
};

}  // namespace hvx::desk
