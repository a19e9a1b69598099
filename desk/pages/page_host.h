#pragma once
// The page pane of the main window without its widget: the current page document, the page
// table and history, the fill-in that runs when a page has loaded, and the page elements whose
// clicks the program handles. A view (WebPageView, or NullPageView in tests) shows the document.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "desk/pages/main_window_services.h"
#include "desk/pages/page_document.h"
#include "desk/pages/page_table.h"
#include "desk/pages/page_view.h"
#include "desk/pages/test_page_controls.h"

namespace hvx::desk {

// The id of a page's <title>, which the fill-in keeps equal to the page's heading.
inline constexpr const char* kPageTitleId = "pageTitle";
// The test pages' status line that tells a reader what Select All did.
inline constexpr const char* kSelectAllStatusId = "pSelectAllStatus";

class PageHost : public IPageViewListener {
 public:
  // pagesFolder: the folder "Pages" beside the program (or a test's copy). The services' objects
  // and the view must outlive the host. The history starts as one entry, page 0, and nothing
  // is opened until NavigateToPage is called.
  PageHost(std::string pagesFolder, MainWindowServices services, IPageView* view = nullptr);
  ~PageHost() override;
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  void setView(IPageView* view);
  const std::string& pagesFolder() const { return pagesFolder_; }

  // ---- Page table and history ----
  // Opens the page of mlngPageID (never touches the history). Clears mbPageReady first; an id
  // without a page opens nothing and leaves the view on what it shows.
  void NavigateToPage();
  // Makes pageId current, appends it after the current history position (dropping what
  // followed) and opens it.
  void PushPage(int32_t pageId);
  void HistoryBack();
  void HistoryNext();
  void HistoryFirst();
  void HistoryLast();
  // Back to the initial state: one entry, page 0, position 0, mlngPageID 0.
  void ResetHistory();

  int32_t mlngPageID() const { return mlngPageID_; }
  int32_t mlngPageFamily() const { return mlngPageFamily_; }
  bool mbPageReady() const { return mbPageReady_; }
  const std::vector<int32_t>& mlngHistory() const { return mlngHistory_; }
  int32_t mlngHistoryPos() const { return mlngHistoryPos_; }
  int32_t mlngHistoryCount() const { return static_cast<int32_t>(mlngHistory_.size()); }

  // Full path of a page id's file; "" for an id without a page.
  std::string pagePath(int32_t pageId) const;
  // Full path of a style sheet in Pages/Properties.
  std::string styleSheetPath(const std::string& sheet) const;

  // An outside page (a web address), shown without the program's bridge and without fill-in.
  // The current document is dropped: handles into it go stale, mbPageReady stays False.
  void ShowOutsidePage(const std::string& url);

  // ---- Click handlers of the page elements (bound by the fill-in) ----
  void mtdProperties_onclick();
  void mtdTest_onclick();
  void mtdGeneralInfo_onclick();
  void mimgViewFile_onclick();

  // ---- Fill-in ----
  // Runs the fill-in for the current document as the page id it was opened for; what the view
  // reports as pageLoaded comes here. Public so a host without view can fill a page.
  void wbBrowser_DocumentComplete();

  // Content routines of the fill-in, writing into the current document. Each checks every
  // element it writes to; failures go to the main window's warning boxes.
  void SetPageTitle(const std::string& title, const std::string& imagePath);
  void ShowComponentProperties(int32_t componentCode, const std::string& name, const std::string& imagePath,
                               const std::string& styleSheetPath);
  void ShowFileContent(const std::string& name, const std::string& styleSheetPath, int32_t fileId);

  // Test-page helpers: the core boxes written into cell (flag and count set as a pair), one
  // option per drive of a drive type, one option per network card that is not a loopback.
  void BuildCoreCheckBoxes(Element cell, bool& bIsMultiCore, int32_t& lngCores);
  void FillDriveOptions(Element select, int32_t lType);
  void FillNetCardOptions(Element select);

  // ---- What the rest of the main window reads ----
  std::shared_ptr<PageDocument> document() const { return document_; }
  Element mhdPrint() const { return mhdPrint_; }
  // The current kind's test boxes in TestBoxIDs order (an absent box is a stale handle).
  const std::vector<Element>& TestBoxes(TestPageKind kind) const;
  // Core boxes "chkCore1" … "chkCoreN": entry 0 is core 1.
  const std::vector<Element>& CoreBoxes() const { return coreBoxes_; }
  Element mcmbDrive() const { return mcmbDrive_; }
  Element mcmbNetcard() const { return mcmbNetcard_; }
  const CoreCount& cores() const { return cores_; }
  int32_t lngCores() const { return cores_.lngCores; }
  bool bIsMultiCore() const { return cores_.bIsMultiCore; }

  // The ids of the shown page's elements whose clicks the program acts on (the tabs, Print,
  // View, Run Tests, …); the page must let the keyboard reach and press each of them.
  std::vector<std::string> clickableIds();

  // Puts a test run's log into the page's divTestLog; a page without one is left alone.
  void SetTestLogHTML(const std::string& html);
  // Writes the test page's status line, which tells a reader what Select All did ("" empties
  // it); a page without one is left alone. A tick the user changes empties it again.
  void SetSelectAllStatus(const std::string& text);

  // Called after every fill-in with the page id it was for (the main window may update its
  // controls); optional.
  void setPageFilledListener(std::function<void(int32_t pageId)> listener) { filled_ = std::move(listener); }

  // IPageViewListener
  void pageLoaded(uint64_t loadId) override;
  void elementClicked(const std::string& id, bool checked) override;
  void elementChanged(const std::string& id, const std::string& value) override;

 private:
  // An element whose click the program handles, and what the click does.
  struct ClickAction {
    const Element* element;
    std::function<void()> act;
  };
  std::vector<ClickAction> clickActions();
  // The document's title says what its heading says once filled ("Memory Information" on the
  // shared component page), as a screen reader names the page by its title.
  void nameDocumentByHeading();
  void open(const std::string& path);
  void dropDocument();
  void fillIn(int32_t pageId);
  void prepareTestPage(TestPageKind kind);
  std::vector<Element>& restoreBoxes(TestPageKind kind);
  void bindRunAndSelectAll();
  void tickFromLastRun(Element& box, const std::string& prefix);
  Element byId(const std::string& id) const;
  bool stillShown(const std::weak_ptr<PageDocument>& page) const;
  int32_t shownPageId() const;
  void onDocumentChanged(const Element& element);
  void tabClicked(int32_t family);
  void warn(const std::string& text);

  std::string pagesFolder_;
  MainWindowServices services_;
  IPageView* view_ = nullptr;

  int32_t mlngPageID_ = 0;
  int32_t mlngPageFamily_ = kFamilyProperties;
  std::vector<int32_t> mlngHistory_{0};
  int32_t mlngHistoryPos_ = 0;
  bool mbPageReady_ = false;

  std::shared_ptr<PageDocument> document_;
  int32_t documentPageId_ = -1;     // the page id the current document was opened for
  uint64_t loadId_ = 0;             // the load the view must confirm
  uint64_t navigation_ = 0;         // counts NavigateToPage calls
  uint64_t documentNavigation_ = 0; // the navigation that opened the current document
  bool applyingViewInput_ = false;

  // Event-bound members of the main window.
  Element mtdGeneralInfo_, mtdProperties_, mtdTest_, mtrLaunchRow_, mimgViewFile_, manchLaunchNetTool_;
  Element mimgRunTest_, mimgSelectAllTests_, mchkNetcardReadTest_, mchkNetcardWriteTest_;
  Element mhdPrint_;

  std::map<TestPageKind, std::vector<Element>> testBoxes_;
  std::vector<Element> coreBoxes_;
  Element mcmbDrive_, mcmbNetcard_;
  CoreCount cores_;

  std::function<void(int32_t)> filled_;
};

}  // namespace hvx::desk
