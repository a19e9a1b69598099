#pragma once
// The snapshot window: the summary report on its own, with Save and Print buttons under it.
// It loads the report page into its own browser and builds the report every time that page has
// loaded. The start-up wizard opens it (modal, owned by the wizard page).
#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desk/pages/main_window_services.h"
#include "desk/pages/page_document.h"
#include "desk/pages/page_view.h"
#include "desk/pages/snapshot/component_source.h"
#include "desk/pages/snapshot/snapshot_report.h"

class QPushButton;

namespace hvx::desk {

class StandAloneSaver;
class ISaveAsDialogs;
class WebPageView;

class frmSnapShot : public QDialog, public IPageViewListener {
  Q_OBJECT
 public:
  struct Services {
    std::string pagesFolder;                    // the program's Pages folder
    IHardwareDescription* description = nullptr;   // HalvexDisc on this computer
    IRemoteDescriptions* remote = nullptr;         // the tested computer; null in local mode
    std::function<SnapshotSettingsText()> settings;   // GlobalSettings' three report settings
    std::string hardDiskDumpPath;               // "XML_HDD.xml" in the per-user data folder
    std::string tempPagePath;                   // the temporary page of Save as
    ISaveAsDialogs* dialogs = nullptr;          // null: the window's own message boxes and save dialog
    std::function<void(const std::string&)> warn;   // null: a warning box over this window
  };

  explicit frmSnapShot(Services services, QWidget* parent = nullptr);
  ~frmSnapShot() override;

  // Load: opens "Properties/Snapshot.htm"; the report follows when the page has loaded. Runs
  // whenever the window is shown, so every showing rebuilds the report from the current
  // settings and hardware.
  void Form_Load();
  void imgPrint_Click();
  void imgSave_Click();

  WebPageView& wbBrowser() { return *wbBrowser_; }
  std::shared_ptr<PageDocument> document() const { return document_; }
  Element hdPrint() const { return mhdPrint_; }
  int builds() const { return builds_; }
  QPushButton* imgSaveButton() const { return imgSave_; }
  QPushButton* imgPrintButton() const { return imgPrint_; }
  QWidget* fraContainer() const { return fraContainer_; }

  // IPageViewListener
  void pageLoaded(uint64_t loadId) override;
  void elementClicked(const std::string& id, bool checked) override;
  void elementChanged(const std::string&, const std::string&) override {}

 signals:
  // A report build has ended (whatever its outcome).
  void reportBuilt();

 protected:
  void showEvent(QShowEvent* event) override;   // each showing loads the page afresh
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildSnapshotReport(const std::string& title, const std::string& icon, const std::string& styleSheet);
  void Form_Resize();
  void showWarning(const std::string& text);

  Services services_;
  LinkedComponentSource source_;
  std::shared_ptr<PageDocument> document_;
  uint64_t loadId_ = 0;
  Element mhdPrint_;
  int builds_ = 0;
  bool closed_ = false;

  QWidget* fraContainer_ = nullptr;
  QWidget* fraBrowser_ = nullptr;
  WebPageView* wbBrowser_ = nullptr;
  QPushButton* imgSave_ = nullptr;
  QPushButton* imgPrint_ = nullptr;
  std::unique_ptr<StandAloneSaver> saver_;
  std::unique_ptr<ISaveAsDialogs> ownDialogs_;
};

}  // namespace hvx::desk
