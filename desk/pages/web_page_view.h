#pragma once
// The page pane's browser: shows a PageDocument in a web view and reports the user's clicks and
// changes back through a web channel. The program handles the page's links and tabs; the
// browser follows none of them itself.
#include <QPointer>
#include <QWebEngineView>

#include <functional>

#include "desk/pages/page_view.h"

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
  // The print dialog, then the page as the web view prints it (a printer or a PDF file).
  void print() override;
  // Prints the shown page on `printer` (which must outlive the print); `done` gets the outcome.
  void printOn(QPrinter* printer, std::function<void(bool)> done = {});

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
  void onLoadFinished(bool ok);
  void documentShown(uint64_t loadId);
  void runScript(const QString& script);

  IPageViewListener* listener_ = nullptr;
  QWebChannel* channel_ = nullptr;
  PageBridge* bridge_ = nullptr;
  std::weak_ptr<PageDocument> shown_;
  uint64_t loadId_ = 0;
  bool loading_ = false;
  bool changedWhileLoading_ = false;
  bool outside_ = false;
};

}  // namespace hvx::desk
