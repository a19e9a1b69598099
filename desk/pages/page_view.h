#pragma once
// The view side of the page pane: it shows a PageDocument and reports the user's clicks and
// changes back. The document stays the truth; a view only mirrors it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desk/pages/page_document.h"

namespace hvx::desk {

// What a view reports to its host.
class IPageViewListener {
 public:
  virtual ~IPageViewListener() = default;
  // The document shown under loadId has been loaded ("document complete"). Always a queued
  // call, never from inside showDocument.
  virtual void pageLoaded(uint64_t loadId) = 0;
  // A click on the element with this id (the nearest element with an id around the click).
  // checked is the element's checked state after the click (false for elements that have none).
  virtual void elementClicked(const std::string& id, bool checked) = 0;
  // The value of a control changed (a select's selected value, a text field's text).
  virtual void elementChanged(const std::string& id, const std::string& value) = 0;
};

class IPageView {
 public:
  virtual ~IPageView() = default;
  virtual void setListener(IPageViewListener* listener) = 0;
  // Shows the document. baseUrl is the page file's path; the page's relative links and images
  // resolve against it. pageLoaded(loadId) follows once it is shown.
  virtual void showDocument(const std::shared_ptr<PageDocument>& document, const std::string& baseUrl,
                            uint64_t loadId) = 0;
  // The shown document changed at element (its subtree may be new); the view catches up.
  virtual void documentChanged(const Element& element) = 0;
  // An outside page (a web address): shown as it is, without the program's bridge; it reports
  // no load, clicks or changes.
  virtual void showOutsidePage(const std::string& url) = 0;
  // Prints the shown page (a print dialog first); views that cannot print do nothing. Save as
  // writes the program's document, not the view's (commands/save_as.h).
  virtual void print() {}
  // Moves the keyboard focus into the shown page, on the document itself (no control of it), so
  // a screen reader announces the page by its title and the next Tab reaches its first control.
  // Views without a window do nothing.
  virtual void focusPage() {}
  // Has a screen reader tell `text` unasked: a change the user made that the control the keyboard
  // is on does not tell (Select All ticking every box). The page's own status line holds the text
  // too; the desktop's reader hears no change of a page's live region. Views without a window
  // tell nothing.
  virtual void tellReader(const std::string& text) { (void)text; }
};

// A view that shows nothing, for tests and for running without a window system. Loads complete
// either through a queued call (when a Qt event loop runs, see autoComplete) or when the test
// calls completeLoad().
class NullPageView : public IPageView {
 public:
  // autoComplete: post pageLoaded to the running QCoreApplication's event loop.
  explicit NullPageView(bool autoComplete = false) : autoComplete_(autoComplete) {}

  void setListener(IPageViewListener* listener) override { listener_ = listener; }
  void showDocument(const std::shared_ptr<PageDocument>& document, const std::string& baseUrl,
                    uint64_t loadId) override;
  void documentChanged(const Element& element) override;
  void showOutsidePage(const std::string& url) override;
  void tellReader(const std::string& text) override { told_.push_back(text); }

  // Delivers the pending "document complete" of the last shown document; false when none.
  bool completeLoad();
  // What a user would do: report a click or a change to the host.
  void click(const std::string& id, bool checked = false);
  void change(const std::string& id, const std::string& value);

  std::shared_ptr<PageDocument> shownDocument() const { return shown_.lock(); }
  const std::string& baseUrl() const { return baseUrl_; }
  const std::string& outsideUrl() const { return outsideUrl_; }
  int shows() const { return shows_; }
  int changes() const { return changes_; }
  // What the host had a reader told, in order.
  const std::vector<std::string>& told() const { return told_; }

 private:
  IPageViewListener* listener_ = nullptr;
  bool autoComplete_;
  std::weak_ptr<PageDocument> shown_;
  std::string baseUrl_;
  std::string outsideUrl_;
  uint64_t pendingLoad_ = 0;
  bool loadPending_ = false;
  int shows_ = 0;
  int changes_ = 0;
  std::vector<std::string> told_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);   // queued completions check it
};

}  // namespace hvx::desk
