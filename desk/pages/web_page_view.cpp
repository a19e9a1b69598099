#include "desk/pages/web_page_view.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "desk/pages/control_keys.h"
#include "desk/pages/reading_keys.h"
#include "platform/atomic_file.h"
#include "platform/save_target.h"

namespace hvx::desk {

// The object the page's script talks to through the web channel.
class PageBridge : public QObject {
  Q_OBJECT
 public:
  explicit PageBridge(WebPageView* view) : QObject(view), view_(view) {}

 public slots:
  // While the next page loads, what the user touches belongs to the page that is going away.
  void clicked(const QString& id, bool checked) {
    if (view_->listener_ && view_->reportsInput()) view_->listener_->elementClicked(id.toStdString(), checked);
  }
  void changed(const QString& id, const QString& value) {
    if (view_->listener_ && view_->reportsInput())
      view_->listener_->elementChanged(id.toStdString(), value.toStdString());
  }
  // The page's channel is up: its load number says which load it is. The page says so itself:
  // the view may end a load and the one that overtook it with one loadFinished, at a moment when
  // neither document stands.
  void ready(const QString& load) {
    view_->documentReady(load);
    emit view_->bridgeReady();
  }

 private:
  WebPageView* view_;
};

namespace {

constexpr const char* kBridgeScriptName = "hvx-page-bridge";

// Reports clicks (with the nearest element that has an id) and control changes; the program
// follows no link itself, so every link click is stopped here.
constexpr const char* kBridgeScript = R"JS(
(function () {
  if (window.__hvxBridge) return;
  window.__hvxBridge = true;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    var bridge = channel.objects.hvxBridge;
    document.addEventListener('click', function (e) {
      var t = e.target;
      if (!t || !t.closest) return;
      if (t.closest('a')) e.preventDefault();
      var el = t.closest('[id]');
      if (el) bridge.clicked(el.id, !!el.checked);
    }, true);
    document.addEventListener('change', function (e) {
      var el = e.target;
      if (!el || !el.id) return;
      if (el.type === 'checkbox' || el.type === 'radio') return;
      bridge.changed(el.id, String(el.value));
    }, true);
    bridge.ready(document.documentElement.getAttribute('data-hvx-load') || '');
  });
})();
)JS";

// Our page: follows no link the user clicks; an outside page browses freely.
class PaneWebPage : public QWebEnginePage {
 public:
  PaneWebPage(QWebEngineProfile* profile, WebPageView* view) : QWebEnginePage(profile, view), view_(view) {}

 protected:
  bool acceptNavigationRequest(const QUrl&, NavigationType type, bool isMainFrame) override {
    if (view_->showsOutsidePage()) return true;
    return !(isMainFrame && type == NavigationTypeLinkClicked) && type != NavigationTypeFormSubmitted;
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

 private:
  WebPageView* view_;
};

QString jsString(const std::string& s) { return scriptString(QString::fromStdString(s)); }

}  // namespace

WebPageView::WebPageView(QWidget* parent) : QWebEngineView(parent) {
  setPage(new PaneWebPage(QWebEngineProfile::defaultProfile(), this));
  channel_ = new QWebChannel(this);
  bridge_ = new PageBridge(this);
  channel_->registerObject(QStringLiteral("hvxBridge"), bridge_);
  installBridge();
  readerWatch_ = &platform::qt::screenReaderWatch();
  connect(readerWatch_, &platform::qt::ScreenReaderWatch::readerChanged, this, &WebPageView::readerChanged);
  readerNotice_ = new platform::qt::ReaderNotice(this);
}

void WebPageView::tellReader(const std::string& text) {
  if (!text.empty()) readerNotice_->answer(QString::fromStdString(text));
}

WebPageView::~WebPageView() = default;

// The reader itself, not the toolkit's accessibility: that is on for an on-screen keyboard or a
// desktop with accessibility switched on too, whose users scroll with these keys.
bool WebPageView::readerRuns() const { return readerWatch_ && readerWatch_->readerRuns(); }

void WebPageView::readerChanged(bool on) {
  if (outside_) return;
  runScript(readingKeysSwitch(on));
}

void WebPageView::installBridge() {
  page()->setWebChannel(channel_);
  if (!page()->scripts().find(QString::fromLatin1(kBridgeScriptName)).isEmpty()) return;
  QFile api(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString source;
  if (api.open(QIODevice::ReadOnly)) source = QString::fromUtf8(api.readAll());
  source += QString::fromUtf8(kBridgeScript);
  source += QString::fromUtf8(readingKeysScript());
  source += QString::fromUtf8(controlKeysScript());
  QWebEngineScript script;
  script.setName(QString::fromLatin1(kBridgeScriptName));
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentReady);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  page()->scripts().insert(script);
}

void WebPageView::removeBridge() {
  for (const QWebEngineScript& s : page()->scripts().find(QString::fromLatin1(kBridgeScriptName)))
    page()->scripts().remove(s);
  page()->setWebChannel(nullptr);
}

void WebPageView::showDocument(const std::shared_ptr<PageDocument>& document, const std::string& baseUrl,
                               uint64_t loadId) {
  outside_ = false;
  installBridge();
  shown_ = document;
  loadId_ = loadId;
  loading_ = true;
  changedWhileLoading_ = false;
  // The load's number rides on the page, so a load that was overtaken (its page landing late)
  // is never taken for the current one.
  std::string html = document ? document->html() : std::string("<html></html>");
  const size_t root = html.find("<html");
  // A reader's keys are on from the start when a reader is.
  if (root != std::string::npos)
    html.insert(root + 5, " data-hvx-load=\"" + std::to_string(loadId) + "\"" +
                              (readerRuns() ? std::string(" ") + kReadingKeysOn : std::string()));
  setHtml(QString::fromStdString(html), QUrl::fromLocalFile(QString::fromStdString(baseUrl)));
}

void WebPageView::documentReady(const QString& load) {
  if (loading_ && !load.isEmpty() && load.toULongLong() == loadId_) documentShown(loadId_);
}

void WebPageView::documentShown(uint64_t loadId) {
  if (outside_ || !loading_ || loadId != loadId_) return;
  loading_ = false;
  // The document may have changed while the view loaded it; show it as it stands now.
  if (changedWhileLoading_) {
    changedWhileLoading_ = false;
    if (auto doc = shown_.lock())
      runScript(QStringLiteral("document.body.innerHTML = %1;").arg(jsString(doc->body().innerHTML())));
  }
  // A reader that came or went while the page loaded was told to the page that went away.
  readerChanged(readerRuns());
  if (listener_) listener_->pageLoaded(loadId_);
}

void WebPageView::runScript(const QString& script) { page()->runJavaScript(script, QWebEngineScript::ApplicationWorld); }

void WebPageView::documentChanged(const Element& element) {
  auto doc = shown_.lock();
  if (outside_ || !doc) return;
  if (loading_) {
    changedWhileLoading_ = true;
    return;
  }
  // Replace the nearest element with an id; without one, the whole body.
  Element target = element;
  while (target && target.id().empty()) target = target.parent();
  if (!target || target.tagName() == "body" || target.tagName() == "html") {
    runScript(QStringLiteral("document.body.innerHTML = %1;").arg(jsString(doc->body().innerHTML())));
    return;
  }
  runScript(QStringLiteral("(function(){var e=document.getElementById(%1); if (e) e.outerHTML = %2;})();")
                .arg(jsString(target.id()), jsString(target.outerHTML())));
}

void WebPageView::focusPage() {
  if (outside_) return;
  // Not the Tab reason: with it the engine would put the focus on the page's first control.
  setFocus(Qt::OtherFocusReason);
  // The page's heading (the body on a page without one) takes the focus, made focusable by the
  // script alone: a reader speaks the page's name, and the next Tab goes on from the top.
  runScript(readingFocusScript(QStringLiteral("document.getElementById('tdTitleText') || document.body")));
}

void WebPageView::showOutsidePage(const std::string& url) {
  outside_ = true;
  loading_ = false;
  shown_.reset();
  removeBridge();
  setUrl(QUrl(QString::fromStdString(url)));
}

void WebPageView::print() {
  auto* printer = new QPrinter(QPrinter::HighResolution);
  QPrintDialog dialog(printer, this);
  if (dialog.exec() != QDialog::Accepted) {
    delete printer;
    return;
  }
  QPointer<WebPageView> self(this);
  printOn(printer, [printer, self](bool ok, const std::string& error) {
    delete printer;
    if (!ok && self) QMessageBox::warning(self, QStringLiteral("Halvex"), QString::fromStdString(error));
  });
}

void WebPageView::printOn(QPrinter* printer, PrintDone done) {
  if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
    // "Print to file": judged before anything is rendered, then the engine renders the PDF into
    // memory with the printer's page layout and it is put in place like any other save.
    const std::string path = printer->outputFileName().toStdString();
    std::string error;
    platform::SaveTarget judged;
    if (!platform::judgeSaveTarget(path, platform::AtLink::kWriteItsTarget, judged, &error)) {
      if (done) done(false, error);
      return;
    }
    // What was judged before rendering still holds: a name that was free takes no file that
    // another program made there meanwhile.
    const auto write = judged.nameFree ? platform::writeNewFileAtomically : platform::writeFileAtomically;
    page()->printToPdf(
        [path, done, write](const QByteArray& pdf) {
          std::string failure;
          bool ok = false;
          if (pdf.isEmpty()) {
            failure = "The page could not be printed to \"" + path + "\": the web view did not produce it.";
          } else {
            ok = write(path, std::string_view(pdf.constData(), static_cast<size_t>(pdf.size())), &failure,
                       platform::AtLink::kWriteItsTarget);
          }
          if (done) done(ok, ok ? std::string() : failure);
        },
        printer->pageLayout());
    return;
  }
  connect(this, &QWebEngineView::printFinished, this, [done](bool ok) {
    if (done) done(ok, ok ? std::string() : std::string("The page could not be printed."));
  }, Qt::SingleShotConnection);
  QWebEngineView::print(printer);
}

}  // namespace hvx::desk

#include "web_page_view.moc"
