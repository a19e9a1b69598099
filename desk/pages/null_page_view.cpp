/*
 * Plays the part of a page view with no browser behind it. It records what the host asks it to
 * show and passes loads, clicks and changes to its listener. It can also complete each load itself
 * on the next event-loop turn.
 */
#include <QCoreApplication>
#include <QTimer>

#include "desk/pages/page_view.h"

namespace hvx::desk {

void NullPageView::showDocument(const std::shared_ptr<PageDocument>& document, const std::string& baseUrl,
                                uint64_t loadId) {
  shown_ = document;
  baseUrl_ = baseUrl;
  outsideUrl_.clear();
  pendingLoad_ = loadId;
  loadPending_ = true;
  ++shows_;
  if (autoComplete_ && QCoreApplication::instance()) {
    // "Document complete" is a queued call, as it is for a real browser.
    std::weak_ptr<bool> alive = alive_;
    // The weak pointer lets the queued call tell whether the view still exists before touching
    // this.
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive, loadId] {
      if (alive.expired()) return;   // the view has gone
      // A later showDocument or showOutsidePage changes pendingLoad_ or clears loadPending_, so
      // the stale completion is dropped.
      if (loadPending_ && pendingLoad_ == loadId) completeLoad();
    });
  }
}

void NullPageView::documentChanged(const Element&) { ++changes_; }

void NullPageView::showOutsidePage(const std::string& url) {
  // Clearing loadPending_ stops any queued completion of the earlier document.
  shown_.reset();
  outsideUrl_ = url;
  loadPending_ = false;
}

// Returns false when no load is pending, so a load reports pageLoaded at most once.
bool NullPageView::completeLoad() {
  if (!loadPending_) return false;
  loadPending_ = false;
  if (listener_) listener_->pageLoaded(pendingLoad_);
  return true;
}

void NullPageView::click(const std::string& id, bool checked) {
  if (listener_) listener_->elementClicked(id, checked);
}

void NullPageView::change(const std::string& id, const std::string& value) {
  if (listener_) listener_->elementChanged(id, value);
}

}  // namespace hvx::desk
