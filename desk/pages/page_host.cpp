/*
 * Drives the page pane: it maps page ids to files under the pages folder, keeps a back and forward
 * history, loads each page into a PageDocument and hands it to the view. Once the view confirms
 * the load, it runs a fill-in that writes titles, descriptions and test controls into the
 * document. Navigation and load counters, plus weak references to the document, let every step
 * that can wait (a remote description, a handler) see that another page has replaced the one it
 * was filling, and stop writing. The fill-in binds handles of the shown page to members, so that
 * clicks the view reports by element id reach the host's own handlers or the main window's.
 * Changes the program makes are passed on to the view; changes that come from the view are applied
 * without being sent back to it.
 */
#include "desk/pages/page_host.h"

#include <algorithm>

#include "desk/pages/fill_in_table.h"
#include "desk/pages/xslt_transform.h"
#include "platform/media_player.h"
#include "platform/xml/xml_cut.h"
#include "platform/xml/xml_safe_parse.h"
#include "runtime/error.h"

namespace hvx::desk {
namespace {

// The ConnectionStatus value that both description routines take as an open link to the tested
// computer.
constexpr int32_t kConnected = 3;

// Lets a unique_ptr own a libxml document and free it with xmlFreeDoc on every return path,
// including the early returns and exceptions of the description routines.
struct DocFree {
  void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
using OwnedDoc = std::unique_ptr<xmlDoc, DocFree>;

// Joins with exactly one slash: ("Pages", "a.htm") and ("Pages/", "a.htm") both give
// "Pages/a.htm"; an empty folder gives "a.htm" alone.
std::string joinPath(const std::string& folder, const std::string& file) {
  if (folder.empty()) return file;
  return folder.back() == '/' ? folder + file : folder + "/" + file;
}

// What the pane shows for a page file that cannot be read, as a browser would show its own
// error page: nothing of the program's is in it.
std::string missingPage(const std::string& path) {
  // Escapes only the three characters that could open markup in element text, so a path "<x>" is
  // shown as "&lt;x&gt;".
  std::string escaped;
  for (char c : path) {
    if (c == '<') escaped += "&lt;";
    else if (c == '>') escaped += "&gt;";
    else if (c == '&') escaped += "&amp;";
    else escaped += c;
  }
  return "<html><head><title>Page not found</title></head><body><p>The page " + escaped +
         " cannot be found.</p></body></html>";
}

// The description the tested computer sent: parsed with the guards of every outside XML. A text
// that does not parse gives an empty document, which the style sheet still turns into its frame.
OwnedDoc parseAnswer(const std::string& xml) {
  // On success the document is taken out of the parse result, so the result's own cleanup does not
  // free it.
  auto parsed = xml::parseText(xml);
  if (parsed) return OwnedDoc(parsed.document.release());
  return OwnedDoc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
}

// Below a description the controller cut to its bounds (it carries the cut mark).
constexpr char kDescriptionCutLine[] =
    "<p class=\"cut\">The tested computer sent more than can be shown; the rest was cut.</p>";

}  // namespace

// Registering through setView makes the host the view's listener from the start.
PageHost::PageHost(std::string pagesFolder, MainWindowServices services, IPageView* view)
    : pagesFolder_(std::move(pagesFolder)), services_(services) {
  setView(view);
}

PageHost::~PageHost() {
  // The view is detached before the document is dropped, so it cannot call back into a host that
  // is being destroyed.
  if (view_) view_->setListener(nullptr);
  dropDocument();
}

void PageHost::setView(IPageView* view) {
  // Setting the same view again is a no-op; otherwise the old view is detached before the new one
  // is given this host as its listener.
  if (view_ == view) return;
  if (view_) view_->setListener(nullptr);
  view_ = view;
  if (view_) view_->setListener(this);
}

// ---- Page table and history ---------------------------------------------------------------

std::string PageHost::pagePath(int32_t pageId) const {
  // An id for which pageFileOf has no entry gives an empty path, not the bare folder.
  auto file = pageFileOf(pageId);
  return file ? joinPath(pagesFolder_, file->file) : std::string();
}

std::string PageHost::styleSheetPath(const std::string& sheet) const {
  return joinPath(pagesFolder_, "Properties/" + sheet);
}

void PageHost::NavigateToPage() {
  // The ready flag and the navigation count change even when the id has no page, so a fill-in
  // still running treats its page as overtaken.
  mbPageReady_ = false;
  ++navigation_;
  auto file = pageFileOf(mlngPageID_);
  if (!file) return;   // no page: the pane keeps what it shows
  // The family is updated only when the page table gives one, so pages without a family keep the
  // family of the page before.
  if (file->family) mlngPageFamily_ = *file->family;
  open(joinPath(pagesFolder_, file->file));
}

void PageHost::PushPage(int32_t pageId) {
  mlngPageID_ = pageId;
  // Example: history [0,5,7] at position 1, push 9: the position becomes 2, the resize leaves
  // [0,5] and the push gives [0,5,9].
  ++mlngHistoryPos_;
  mlngHistory_.resize(static_cast<size_t>(mlngHistoryPos_));   // drops whatever followed
  mlngHistory_.push_back(pageId);
  NavigateToPage();
}

void PageHost::HistoryBack() {
  // At the first entry there is nothing to go back to, and nothing is opened.
  if (mlngHistoryPos_ < 1) return;
  --mlngHistoryPos_;
  mlngPageID_ = mlngHistory_[static_cast<size_t>(mlngHistoryPos_)];
  NavigateToPage();
}

void PageHost::HistoryNext() {
  // At the last entry this does nothing.
  if (mlngHistoryPos_ >= mlngHistoryCount() - 1) return;
  ++mlngHistoryPos_;
  mlngPageID_ = mlngHistory_[static_cast<size_t>(mlngHistoryPos_)];
  NavigateToPage();
}

void PageHost::HistoryFirst() {
  mlngHistoryPos_ = 0;
  mlngPageID_ = mlngHistory_.front();
  NavigateToPage();
}

void PageHost::HistoryLast() {
  mlngHistoryPos_ = mlngHistoryCount() - 1;
  mlngPageID_ = mlngHistory_.back();
  NavigateToPage();
}

// The state is reset without navigating: the shown document stays until the next NavigateToPage.
void PageHost::ResetHistory() {
  mlngHistory_.assign(1, 0);
  mlngHistoryPos_ = 0;
  mlngPageID_ = 0;
}

void PageHost::open(const std::string& path) {
  // A file that cannot be read still yields a document: the error page, with the path as its url.
  auto page = PageDocument::loadFile(path);
  if (!page) page = PageDocument::fromHtml(missingPage(path), path);
  // The old document's listener is cleared before the new one takes its place.
  dropDocument();
  document_ = page;
  documentPageId_ = mlngPageID_;
  documentNavigation_ = navigation_;
  // Each open gets a new load id; pageLoaded runs the fill-in only for the id handed to
  // showDocument here.
  const uint64_t load = ++loadId_;
  // The listener captures this; dropDocument and the destructor clear it again.
  document_->setChangeListener([this](const Element& element) { onDocumentChanged(element); });
  if (view_) {
    view_->showDocument(document_, path, load);
  } else {
    wbBrowser_DocumentComplete();   // nothing to wait for without a view
  }
}

void PageHost::dropDocument() {
  // Clearing the listener keeps a copy held through document() from calling into the host after
  // this.
  if (document_) document_->setChangeListener(nullptr);
  document_.reset();   // every handle into it turns stale
  documentPageId_ = -1;
}

void PageHost::ShowOutsidePage(const std::string& url) {
  mbPageReady_ = false;
  ++navigation_;
  // The page id is reset too, so shownPageId falls back to mlngPageID while no document is held.
  ++loadId_;   // a load still pending for the old page is now stale
  dropDocument();
  if (view_) view_->showOutsidePage(url);
}

// With a document, the id it was opened for, which can differ from mlngPageID after a history move
// to an id without a page.
int32_t PageHost::shownPageId() const { return document_ ? documentPageId_ : mlngPageID_; }

// True only while the given document is still the current one; an expired pointer or a newer
// document both give false.
bool PageHost::stillShown(const std::weak_ptr<PageDocument>& page) const {
  auto locked = page.lock();
  return locked && locked == document_;
}

// With no document, the result is an empty handle, which reads as empty and ignores writes.
Element PageHost::byId(const std::string& id) const {
  return document_ ? document_->getElementById(id) : Element();
}

// ---- Click handlers -----------------------------------------------------------------------

void PageHost::tabClicked(int32_t family) {
  // The tab acts for the page it is on.
  int32_t id = shownPageId();
  // A component page keeps its last two digits and moves to the clicked family's hundred: with a
  // family of 1, page 108 becomes 2*100 + 8 = 208.
  if (isComponentPage(id)) id = (family + 1) * 100 + id % 100;
  PushPage(id);
}

void PageHost::mtdProperties_onclick() { tabClicked(kFamilyProperties); }
void PageHost::mtdTest_onclick() { tabClicked(kFamilyTests); }
void PageHost::mtdGeneralInfo_onclick() { tabClicked(kFamilyGeneralInfo); }

// Without a ticked button the page keeps the shown id, so the push reopens the same page.
void PageHost::mimgViewFile_onclick() {
  int32_t id = shownPageId();
  if (document_ && id == 2) {
    // The first eight buttons map to pages 21 to 28 (the third ticked gives 23); the loop runs to
    // the end, so the last ticked one wins.
    auto buttons = document_->getElementsByName("rgFiles");
    for (size_t i = 0; i < 8 && i < buttons.size(); ++i)
      if (buttons[i].checked()) id = 21 + static_cast<int32_t>(i);
  } else if (document_ && id == 1) {
    // The first eighteen buttons are looked up through hardwareItemPage, again with the last
    // ticked one winning.
    auto buttons = document_->getElementsByName("rgHardware");
    for (size_t i = 0; i < 18 && i < buttons.size(); ++i)
      if (buttons[i].checked()) id = hardwareItemPage(static_cast<int32_t>(i));
  }
  PushPage(id);
}

// ---- What the view reports ----------------------------------------------------------------

void PageHost::pageLoaded(uint64_t loadId) {
  // A confirmation for an older load, or one arriving after ShowOutsidePage, is ignored.
  if (loadId != loadId_ || !document_) return;   // a page that has since been replaced
  wbBrowser_DocumentComplete();
}

void PageHost::elementClicked(const std::string& id, bool checked) {
  if (!document_ || id.empty()) return;
  Element element = document_->getElementById(id);
  if (!element) return;

  // The document follows what the user did to a box before any handler reads it.
  const std::string type = element.attribute("type").value_or("");
  // Disabled boxes and other elements are left as they are; the flag stops the setChecked calls
  // from being sent back to the view.
  if (element.tagName() == "input" && (type == "checkbox" || type == "radio") && !element.disabled()) {
    applyingViewInput_ = true;
    element.setChecked(checked);
    // A newly ticked radio clears every other radio of its name in the document, as the browser
    // does in its own view.
    if (type == "radio" && checked) {
      if (auto name = element.attribute("name")) {
        for (Element other : document_->getElementsByName(*name))
          if (other.id() != id && other.attribute("type").value_or("") == "radio") other.setChecked(false);
      }
    }
    applyingViewInput_ = false;
    // What Select All did no longer holds once a tick changes.
    SetSelectAllStatus("");
  }

  // A handler may open another page: nothing of this page is touched after it.
  for (const ClickAction& action : clickActions())
    if (action.element->valid() && action.element->id() == id) return action.act();
}

// The entries point at member handles, so each call reflects the handles bound by the latest
// fill-in; stale ones are skipped by the callers.
std::vector<PageHost::ClickAction> PageHost::clickActions() {
  IMainWindowHandlers* handlers = services_.handlers;
  // Main-window handlers go through a null check, so a host built without handlers ignores those
  // clicks.
  auto handler = [handlers](void (IMainWindowHandlers::*onclick)()) {
    return [handlers, onclick] {
      if (handlers) (handlers->*onclick)();
    };
  };
  return {
      {&mtdGeneralInfo_, [this] { mtdGeneralInfo_onclick(); }},
      {&mtdProperties_, [this] { mtdProperties_onclick(); }},
      {&mtdTest_, [this] { mtdTest_onclick(); }},
      {&mimgViewFile_, [this] { mimgViewFile_onclick(); }},
      {&mhdPrint_, [this] {
         if (view_) view_->print();
       }},
      {&manchLaunchNetTool_, handler(&IMainWindowHandlers::manchLaunchNetTool_onclick)},
      {&mimgRunTest_, handler(&IMainWindowHandlers::mimgRunTest_onclick)},
      {&mimgSelectAllTests_, handler(&IMainWindowHandlers::mimgSelectAllTests_onclick)},
      {&mchkNetcardReadTest_, handler(&IMainWindowHandlers::mchkNetcardReadTest_onclick)},
      {&mchkNetcardWriteTest_, handler(&IMainWindowHandlers::mchkNetcardWriteTest_onclick)},
  };
}

std::vector<std::string> PageHost::clickableIds() {
  std::vector<std::string> ids;
  // An id is listed only if its handle is live and the element is found again by id in the current
  // document.
  for (const ClickAction& action : clickActions())
    if (action.element->valid() && byId(action.element->id())) ids.push_back(action.element->id());
  return ids;
}

// Only the document is updated here; the view already shows the user's input.
void PageHost::elementChanged(const std::string& id, const std::string& value) {
  if (!document_ || id.empty()) return;
  Element element = document_->getElementById(id);
  if (!element) return;
  applyingViewInput_ = true;
  // For a select the value names an option; with no option of that value the selection stays as it
  // was.
  if (element.tagName() == "select") {
    auto options = element.options();
    for (size_t i = 0; i < options.size(); ++i) {
      if (options[i].value == value) {
        element.setSelectedIndex(static_cast<int>(i));
        break;
      }
    }
  } else {
    element.setValue(value);
  }
  applyingViewInput_ = false;
}

// Every change the program makes reaches the view, except those made while view input is being
// applied.
void PageHost::onDocumentChanged(const Element& element) {
  if (applyingViewInput_ || !view_) return;   // the view already shows what the user did
  view_->documentChanged(element);
}

void PageHost::SetTestLogHTML(const std::string& html) {
  Element log = byId("divTestLog");
  if (log) log.setInnerHTML(html);
}

// The text is written only when it differs, so an unchanged status causes no change notification.
void PageHost::SetSelectAllStatus(const std::string& text) {
  Element status = byId(kSelectAllStatusId);
  if (!status) return;
  if (status.innerText() != text) status.setInnerText(text);
  if (view_ && !text.empty()) view_->tellReader(text);   // the status line alone reaches no desktop reader
}

const std::vector<Element>& PageHost::TestBoxes(TestPageKind kind) const {
  // A kind without restored boxes gets a shared empty vector, so the returned reference stays
  // valid.
  static const std::vector<Element> none;
  auto found = testBoxes_.find(kind);
  return found == testBoxes_.end() ? none : found->second;
}

// Without main-window handlers the warning is dropped.
void PageHost::warn(const std::string& text) {
  if (services_.handlers) services_.handlers->ShowWarning("Halvex", text);
}

// ---- Fill-in ------------------------------------------------------------------------------

void PageHost::wbBrowser_DocumentComplete() {
  if (!document_) return;
  // The navigation count and the document are taken before the fill-in, which may call handlers
  // that navigate.
  const uint64_t navigation = documentNavigation_;
  std::weak_ptr<PageDocument> page = document_;
  // The fill-in uses the id the document was opened for, not mlngPageID, which may have moved
  // since.
  fillIn(documentPageId_);
  // The flag speaks of the page opened last: a fill-in overtaken by another navigation (or by
  // an id without a page) leaves it to that one.
  if (stillShown(page) && navigation == navigation_) {
    mbPageReady_ = true;
    nameDocumentByHeading();
    // The user opened this page: the keyboard goes into it, never stays on what it covers.
    if (view_) view_->focusPage();
  }
  // The listener also runs when only the navigation count changed, as when a later NavigateToPage
  // found no page and kept this document.
  if (filled_ && stillShown(page)) filled_(documentPageId_);
}

void PageHost::nameDocumentByHeading() {
  Element heading = byId("tdTitleText");
  Element title = byId(kPageTitleId);
  if (!heading || !title) return;
  const std::string text = heading.innerText();
  // An empty heading leaves the title alone.
  if (!text.empty() && title.innerText() != text) title.setInnerText(text);
}

// Each handle is rebound on every fill-in; an element the page lacks becomes an empty handle,
// which clickActions skips.
void PageHost::fillIn(int32_t pageId) {
  // Taken before any step that can wait, so later steps can tell whether this page is still shown.
  std::weak_ptr<PageDocument> page = document_;
  mtdGeneralInfo_ = byId("tdGeneralInfo");
  mtdProperties_ = byId("tdProperties");
  mtdTest_ = byId("tdTest");
  mhdPrint_ = byId("hdPrint");
  // Only pages 108 and 208 keep LaunchRow; every other page loses it before its content is
  // written.
  if (pageId != 108 && pageId != 208) {
    mtrLaunchRow_ = byId("LaunchRow");
    if (mtrLaunchRow_) mtrLaunchRow_.remove();
  }

  const FillIn what = fillInOf(pageId);
  switch (what.kind) {
    case FillInKind::kComponent:
      ShowComponentProperties(what.componentCode, what.name, what.image, styleSheetPath(what.styleSheet));
      // Page 108 binds its launch anchor and row after the description is written, and only while
      // it is still shown.
      if (pageId == 108 && stillShown(page)) {
        manchLaunchNetTool_ = byId("anchLaunchNetTool");
        mtrLaunchRow_ = byId("LaunchRow");
      }
      break;
    case FillInKind::kConfigFile:
      ShowFileContent(what.name, styleSheetPath(what.styleSheet), what.componentCode);
      break;
    case FillInKind::kTitleCells: {
      // Each cell is written only when the page has it.
      if (Element text = byId("tdTitleText")) text.setInnerHTML(what.name);
      if (Element image = byId("tdTitleImage")) image.setInnerHTML(what.image);
      if (what.bindViewImage) mimgViewFile_ = byId("imgView");
      if (!what.content.empty())
        if (Element content = byId("divContent")) content.setInnerHTML(what.content);
      break;
    }
    // A snapshot is drawn by the main window, not by this host; without handlers nothing is drawn.
    case FillInKind::kSnapshot:
      if (services_.handlers)
        services_.handlers->DisplayComponentSnapshot(what.name, what.image, styleSheetPath(what.styleSheet));
      break;
    case FillInKind::kTestPage:
      SetPageTitle(what.name, what.image);
      // The title step may have led to another page, so the controls are prepared only for the
      // page still shown.
      if (stillShown(page)) prepareTestPage(testPageKindOf(pageId));
      break;
    case FillInKind::kGeneralInfo:
      SetPageTitle(what.name, what.image);
      break;
    case FillInKind::kNone:
      break;
  }
}

void PageHost::SetPageTitle(const std::string& title, const std::string& imagePath) {
  Element text = byId("tdTitleText");
  if (!text) return;
  text.setInnerHTML(title);
  Element image = byId("tdTitleImage");
  // The heading is written before the image cell is checked, so a page without the image cell
  // still gets its title.
  if (!image) {
    warn("The page has no title image cell (tdTitleImage).");
    return;
  }
  image.setInnerHTML("<img src='" + imagePath + "'>");
}

// Any description the routine can obtain is run through the style sheet into divContent; failures
// after the title cell is found become a warning, but only while the page is still shown.
void PageHost::ShowComponentProperties(int32_t componentCode, const std::string& name,
                                       const std::string& imagePath, const std::string& styleSheetPath) {
  std::weak_ptr<PageDocument> page = document_;
  Element text = byId("tdTitleText");
  if (!text) return;
  try {
    text.setInnerHTML(name + " Information");
    Element image = byId("tdTitleImage");
    if (!image) throw RuntimeError(kErrInvalidCall, "The page has no title image cell (tdTitleImage).");
    image.setInnerHTML("<img src='" + imagePath + "'>");

    // Comes either from the tested computer over the remote link or from the local description
    // service.
    OwnedDoc description;
    bool cut = false;
    IRemoteDescriptions* remote = services_.remote;
    std::optional<std::string> answer;
    // The link is checked again after the request: if it dropped during the wait, the local
    // description is used and the remote answer is discarded.
    if (remote && remote->ConnectionStatus() == kConnected) answer = remote->RequestComponentXml(componentCode);
    if (remote && remote->ConnectionStatus() == kConnected) {
      if (!answer) return;
      // A remote text that does not parse still gives a document, so the style sheet always has a
      // frame to draw.
      description = parseAnswer(*answer);
      cut = xml::hasCutMark(description.get());
    } else {
      if (!services_.description) return;
      xmlDocPtr written = nullptr;
      const int32_t result = services_.description->HXHW_GetXMLDescription(&written, componentCode, 0);
      // Ownership is taken before the result is checked, so a document written by a failed call is
      // still freed.
      description.reset(written);
      // Only result 1 counts as success; any other value leaves the content area untouched.
      if (result != 1) return;
    }
    // The wait may have let the user open another page: never write into that one.
    if (!stillShown(page)) return;
    Element content = byId("divContent");
    if (!content) throw RuntimeError(kErrInvalidCall, "The page has no content area (divContent).");
    std::string html;
    // XSLTTransform can throw; the catch below turns that into a warning.
    XSLTTransform(description.get(), styleSheetPath, html);
    if (cut) html += kDescriptionCutLine;
    // The transform may have waited too, hence a second check before the only write into the
    // content area.
    if (stillShown(page)) content.setInnerHTML(html);
  } catch (const std::exception& e) {
    // An error from a page that has since been replaced is not shown at all.
    if (stillShown(page)) warn(errorInfoOf(e).description);
  }
}

// Works like ShowComponentProperties, but with a fixed file icon, the remote file request,
// description code 19 with fileId, and errors shown as messages, not warnings.
void PageHost::ShowFileContent(const std::string& name, const std::string& styleSheetPath, int32_t fileId) {
  std::weak_ptr<PageDocument> page = document_;
  Element text = byId("tdTitleText");
  if (!text) return;
  try {
    text.setInnerHTML(name);
    Element image = byId("tdTitleImage");
    if (!image) throw RuntimeError(kErrInvalidCall, "The page has no title image cell (tdTitleImage).");
    image.setInnerHTML("<img src='../images/file.ico'>");

    OwnedDoc description;
    bool cut = false;
    IRemoteDescriptions* remote = services_.remote;
    if (remote && remote->ConnectionStatus() == kConnected) {
      auto answer = remote->RequestFileXml(fileId);
      if (!answer) return;
      description = parseAnswer(*answer);
      cut = xml::hasCutMark(description.get());
    } else {
      if (!services_.description) return;
      xmlDocPtr written = nullptr;
      const int32_t result = services_.description->HXHW_GetXMLDescription(&written, 19, fileId);
      description.reset(written);
      if (result != 1) return;
    }
    if (!stillShown(page)) return;
    Element content = byId("divContent");
    if (!content) throw RuntimeError(kErrInvalidCall, "The page has no content area (divContent).");
    std::string html;
    XSLTTransform(description.get(), styleSheetPath, html);
    if (cut) html += kDescriptionCutLine;
    if (stillShown(page)) content.setInnerHTML(html);
  } catch (const std::exception& e) {
    if (stillShown(page) && services_.handlers) services_.handlers->ShowMessage(errorInfoOf(e).description);
  }
}

// ---- Test pages ---------------------------------------------------------------------------

void PageHost::tickFromLastRun(Element& box, const std::string& prefix) {
  // The key is the prefix plus the box's name, with "False" as the default; a box without a name
  // is left as it is.
  if (!box || !services_.settings) return;
  const std::string name = box.attribute("name").value_or("");
  if (name.empty()) return;
  const std::string stored = services_.settings->GetSetting(kLastRunTestsSection, prefix + name, "False");
  box.setChecked(lastRunTicks(stored));
}

// The box list of the kind is rebuilt on each call; the returned reference stays valid because map
// elements never move.
std::vector<Element>& PageHost::restoreBoxes(TestPageKind kind) {
  std::vector<Element>& boxes = testBoxes_[kind];
  boxes.clear();
  const std::string prefix = testBoxKeyPrefix(kind);
  // The list always has one entry per id in TestBoxIDs order, so indexes keep their meaning even
  // when a box is missing.
  for (const std::string& id : TestBoxIDs(kind)) {
    Element box = byId(id);   // a page without the box keeps a stale handle in its place
    tickFromLastRun(box, prefix);
    boxes.push_back(box);
  }
  return boxes;
}

// Binds the Run Tests and Select All images that clickActions routes to the main window.
void PageHost::bindRunAndSelectAll() {
  mimgRunTest_ = byId("imgRunTest");
  mimgSelectAllTests_ = byId("imgSelectAllTests");
}

namespace {
// A turned-off box is both unticked and disabled, so elementClicked no longer applies the user's
// clicks to it.
void turnOff(Element& box) {
  box.setChecked(false);
  box.setDisabled(true);
}
}  // namespace

// Every write into the document is followed by a check that the page is still shown before the
// results are kept, since hardware calls may wait on the tested computer.
void PageHost::prepareTestPage(TestPageKind kind) {
  std::weak_ptr<PageDocument> page = document_;
  IHardwareFacade* hardware = services_.hardware;
  switch (kind) {
    case TestPageKind::kProcessor: {
      auto& boxes = restoreBoxes(kind);
      bindRunAndSelectAll();
      // The count may come from the tested computer: a page replaced meanwhile keeps its own.
      CoreCount counted;
      // The count goes into a local first; cores_ is replaced only if the page is still shown
      // afterwards.
      BuildCoreCheckBoxes(byId("tdCores"), counted.bIsMultiCore, counted.lngCores);
      if (!stillShown(page)) return;
      cores_ = counted;
      // Box 11 is turned off on a single-core machine, and box 10 unless the processor supports
      // 64-bit registers and the system is 64-bit.
      if (!cores_.bIsMultiCore) turnOff(boxes[11]);
      const bool supports = hardware && hardware->HVX_CPUSuports64BitsRegisters();
      const bool win64 = hardware && hardware->HVX_CPUIsWin64();
      if (!(supports && win64)) turnOff(boxes[10]);
      coreBoxes_.clear();
      // Every core box has the name "chkCore", so with the empty prefix they all read the same
      // last-run setting.
      for (int32_t i = 1; i <= cores_.lngCores; ++i) {
        Element box = byId("chkCore" + std::to_string(i));
        tickFromLastRun(box, "");
        coreBoxes_.push_back(box);
      }
      break;
    }
    case TestPageKind::kHardDisk:
    case TestPageKind::kCdDvd:
    case TestPageKind::kFloppy: {
      restoreBoxes(kind);
      bindRunAndSelectAll();
      mcmbDrive_ = byId("cmbDrive");
      const int32_t type = kind == TestPageKind::kHardDisk ? kDriveFixed
                           : kind == TestPageKind::kCdDvd  ? kDriveCdRom
                                                           : kDriveRemovable;
      // The drive type follows the kind: fixed for hard disks, CD-ROM for CD and DVD, removable
      // for floppies.
      FillDriveOptions(mcmbDrive_, type);
      break;
    }
    case TestPageKind::kNetwork: {
      auto& boxes = restoreBoxes(kind);
      // Boxes 1 and 2 of the network list are the read and write tests, whose clicks go to the
      // main window.
      mchkNetcardReadTest_ = boxes[1];
      mchkNetcardWriteTest_ = boxes[2];
      bindRunAndSelectAll();
      manchLaunchNetTool_ = byId("anchLaunchNetTool");
      mtrLaunchRow_ = byId("LaunchRow");
      mcmbNetcard_ = byId("cmbNetcard");
      FillNetCardOptions(mcmbNetcard_);
      break;
    }
    case TestPageKind::kSound: {
      bindRunAndSelectAll();
      auto& boxes = restoreBoxes(kind);
      // Every sound test, the speaker's too, needs an audio output (the one rule the Tests
      // menu and the tester follow as well); while the remote link is up the tested computer
      // answers.
      const bool present = hardware && hardware->IsSoundCardPresent();
      // When a refusal comes back, every box the page has is turned off; stale handles are
      // skipped.
      if (platform::soundTestRefusal(present) && stillShown(page))
        for (Element& box : boxes)
          if (box) turnOff(box);
      break;
    }
    case TestPageKind::kKeyboard:
      bindRunAndSelectAll();
      break;
    case TestPageKind::kMemory:
    case TestPageKind::kVideo:
    case TestPageKind::kMonitor:
    case TestPageKind::kMouse:
    case TestPageKind::kSerial:
    case TestPageKind::kUsb:
      restoreBoxes(kind);
      bindRunAndSelectAll();
      break;
    case TestPageKind::kNone:
      break;
  }
}

// The flag and the count are set as a pair; callers read both only after this returns.
void PageHost::BuildCoreCheckBoxes(Element cell, bool& bIsMultiCore, int32_t& lngCores) {
  bIsMultiCore = true;
  // Without a hardware facade the count is 0: the markup is empty, the cell is emptied and the
  // flag turns false.
  lngCores = services_.hardware ? services_.hardware->GetCoresCount() : 0;
  std::string markup;
  for (int32_t i = 1; i <= lngCores; ++i) {
    const std::string n = std::to_string(i);
    markup += "<span style=\"display:inline-block;width:100px\"><input type=\"checkbox\" style=\"text-align:left\" "
              "name=\"chkCore\" id=\"chkCore" + n + "\"><label for=\"chkCore" + n + "\">Core " + n +
              "</label></span>";
  }
  // Example: 3 cores write chkCore1 to chkCore3, each with a label reading "Core n"; 1 core leaves
  // bIsMultiCore false.
  if (cell) cell.setInnerHTML(markup);
  if (lngCores < 2) bIsMultiCore = false;
}

// Each list is written in one step: one change of the document, one redraw of the view.
void PageHost::FillDriveOptions(Element select, int32_t lType) {
  // A select handle that no longer exists is skipped before any hardware call.
  if (!select) return;
  const int32_t mask = services_.hardware ? services_.hardware->GetDrives(lType) : 0;
  std::vector<SelectOption> options;
  // Each of the low 26 bits of the mask stands for a drive letter: bit 0 is A, and bit 25 is Z.
  for (int i = 0; i <= 25; ++i) {
    if (!(static_cast<uint32_t>(mask) & (1u << i))) continue;
    // Only the first option found is marked selected. Example: mask 12 sets bits 2 and 3, giving
    // "C:\" (value "2", selected) and "D:\" (value "3").
    options.push_back({std::string(1, static_cast<char>('A' + i)) + ":\\", std::to_string(i), options.empty()});
  }
  // An empty mask leaves the list as the page had it.
  if (!options.empty()) select.setOptions(options);
}

void PageHost::FillNetCardOptions(Element select) {
  if (!select || !services_.hardware) return;
  const int32_t count = services_.hardware->GetNetCardsCount();
  if (count < 1) return;
  // Both vectors are sized to the count beforehand; the min below guards against GetNetCards
  // having resized them.
  std::vector<std::string> names(static_cast<size_t>(count));
  std::vector<int32_t> types(static_cast<size_t>(count));
  services_.hardware->GetNetCards(names, types);
  std::vector<SelectOption> options;
  int32_t preferred = -1;   // the first adapter that is up and has an address
  const size_t listed = std::min({static_cast<size_t>(count), names.size(), types.size()});
  for (size_t i = 0; i < listed; ++i) {
    // preferred indexes the filtered options, not the full card list.
    if (!IsOfferedNetCard(*services_.hardware, types[i], static_cast<int32_t>(i))) continue;
    if (preferred < 0 && services_.hardware->IsNetCardUsable(static_cast<int32_t>(i)))
      preferred = static_cast<int32_t>(options.size());
    options.push_back({names[i], std::to_string(i)});   // the value keeps the card's place in the full list
  }
  if (options.empty()) return;
  // Example: with cards 0 to 2, card 0 not offered, card 1 offered but unusable and card 2 usable,
  // the options are cards 1 and 2, and card 2 is selected; with no usable card, the first option
  // is.
  options[static_cast<size_t>(preferred >= 0 ? preferred : 0)].selected = true;
  select.setOptions(options);
}

}  // namespace hvx::desk
