#pragma once
// The page pane's browser: shows a PageDocument in a web view and reports the user's clicks and
// changes back through a web channel. The program handles the page's links and tabs; the
// browser follows none of them itself. While a screen reader runs, the page also takes its
// reader's keys for moving through it (desk/pages/reading_keys.h); otherwise every key does what
// a browser does, whether the toolkit's accessibility is on or not.
#include <QPointer>
#include <QWebEngineView>

#include <functional>

#include "desk/pages/page_view.h"
#include "platform/qt/reader_notice.h"
#include "platform/qt/screen_reader_watch.h"

class QWebChannel;
class QPrinter;

namespace hvx::desk {

class PageBridge;

class WebPageView : public QWebEngineView, public IPageView {
  Q_OBJECT
 public:
  explicit WebPageView(QWidget* parent = nullptr);
  ~WebPageView() override;

  void setListener(IPageViewListener* listener) override { listener_ = listener; }
  void showDocument(const std::shared_ptr<PageDocument>& document, const std::string& baseUrl,
                    uint64_t loadId) override;
  void documentChanged(const Element& element) override;
  void showOutsidePage(const std::string& url) override;
  // The print dialog, then the page as the web view prints it (a printer or a PDF file); a
  // print that fails says why in a warning over the view.
  void print() override;
  // The view takes the keyboard focus, and within the page the document does (no element), so
  // a reader names the page and Tab goes on from the page's start.
  void focusPage() override;
  // Told through a notice of the view's (platform/qt/reader_notice.h).
  void tellReader(const std::string& text) override;
  // The outcome of a print: whether it ended well, and why not ("" when it did).
  using PrintDone = std::function<void(bool ok, const std::string& error)>;
  // Prints the shown page on `printer` (which must outlive the print); `done` gets the outcome.
  // A PDF file is a file the user names: it is judged and written like every save of a user's
  // file, the web view only renders the PDF into memory.
  void printOn(QPrinter* printer, PrintDone done = {});

  // True while an outside page is shown.
  bool showsOutsidePage() const { return outside_; }

 signals:
  // The shown page has run the bridge's script and connected (tests wait for it).
  void bridgeReady();

 private:
  friend class PageBridge;
  void installBridge();
  void removeBridge();
  bool reportsInput() const { return !outside_ && !loading_; }
  void documentShown(uint64_t loadId);
  // The page's bridge reports its load number ("" without one) once its channel is up.
  void documentReady(const QString& load);
  void runScript(const QString& script);
  // A reader came or went: the shown page's reading keys follow.
  void readerChanged(bool on);
  bool readerRuns() const;

  IPageViewListener* listener_ = nullptr;
  QWebChannel* channel_ = nullptr;
  PageBridge* bridge_ = nullptr;
  std::weak_ptr<PageDocument> shown_;
  uint64_t loadId_ = 0;
  bool loading_ = false;
  bool changedWhileLoading_ = false;
  bool outside_ = false;
  QPointer<platform::qt::ScreenReaderWatch> readerWatch_;
  platform::qt::ReaderNotice* readerNotice_ = nullptr;
};

}  // namespace hvx::desk
