#include "desk/main/help_window.h"

#include <QDesktopServices>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "desk/pages/reading_keys.h"
#include "platform/qt/screen_reader_watch.h"

namespace hvx::desk {
namespace {

// The world the program's own scripts run in: the file's scripts (in the main world) are off.
constexpr int kProgramWorld = QWebEngineScript::ApplicationWorld;

// The help page: read, never run. Its links to places in the help file move there; a link to
// anything else opens in the desktop's browser and leaves the help as it is. While a screen reader
// runs, the page takes the reader's keys as the program's pages do (desk/pages/reading_keys.h), and
// each place the window is opened on puts the keyboard on its heading, so the reader names it.
class HelpPage : public QWebEnginePage {
 public:
  explicit HelpPage(QObject* parent) : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent) {
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    QWebEngineScript keys;
    keys.setName(QStringLiteral("hvx-help-reading-keys"));
    keys.setSourceCode(QString::fromUtf8(readingKeysScript()));
    keys.setInjectionPoint(QWebEngineScript::DocumentReady);
    keys.setWorldId(kProgramWorld);
    keys.setRunsOnSubFrames(false);
    scripts().insert(keys);
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool) {
      loaded_ = true;
      arrive();
    });
    connect(&platform::qt::screenReaderWatch(), &platform::qt::ScreenReaderWatch::readerChanged, this,
            [this](bool on) { runJavaScript(readingKeysSwitch(on), kProgramWorld); });
  }

  void show(const QUrl& page) {
    const QUrl file = page.adjusted(QUrl::RemoveFragment);
    place_ = page.fragment();
    // Another place of the file shown: the keyboard's move to its heading brings it into view.
    // No navigation, whose document could be the one in place while the move runs.
    if (loaded_ && file == file_) return arrive();
    file_ = file;
    loaded_ = false;
    setUrl(page);
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!isMainFrame) return false;
    if (url.adjusted(QUrl::RemoveFragment) == file_) return true;
    if (type == NavigationTypeLinkClicked) QDesktopServices::openUrl(url);
    return false;
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

 private:
  // The reader's keys as the reader runs, and the keyboard on the heading of the place shown (the
  // place itself when it is a heading, else the heading of the section it lies in), or on the
  // page's first heading.
  void arrive() {
    const QString heading = QStringLiteral(
                                "(function(place){var h='h1,h2,h3,h4,h5,h6', FOLLOWING=4;"
                                "var a=place ? (document.getElementById(place) || document.getElementsByName(place)[0]) : null;"
                                "if (!a) return document.querySelector(h);"
                                "var c=a.closest(h); if (c) return c;"
                                "var before=Array.prototype.filter.call(document.querySelectorAll(h),"
                                "function(e){return e.compareDocumentPosition(a) & FOLLOWING;});"
                                "return before.length ? before[before.length-1] : a;})(%1)")
                                .arg(scriptString(place_));
    runJavaScript(readingKeysSwitch(platform::qt::screenReaderWatch().readerRuns()) + readingFocusScript(heading),
                  kProgramWorld);
  }

  QUrl file_;
  QString place_;
  bool loaded_ = false;
};

QPointer<QWidget>& window() {
  static QPointer<QWidget> theWindow;
  return theWindow;
}

}  // namespace

void ShowHelpWindow(QWidget* owner, const QUrl& page) {
  if (!window()) {
    // A window, not a dialog: a screen reader reads out every text of a dialog that opens, and
    // here that would be the whole help before its first heading.
    auto* helpWindow = new QWidget(owner, Qt::Window);
    helpWindow->setAttribute(Qt::WA_DeleteOnClose);
    helpWindow->setWindowTitle(QStringLiteral("Halvex Help"));
    helpWindow->setAccessibleDescription(
        QStringLiteral("H and Shift+H go from heading to heading, Down and Up from line to line; Escape closes the help."));
    auto* layout = new QVBoxLayout(helpWindow);
    auto* view = new QWebEngineView(helpWindow);
    view->setObjectName(QStringLiteral("helpView"));
    view->setPage(new HelpPage(view));
    view->setAccessibleName(QStringLiteral("Halvex Help"));
    layout->addWidget(view);
    // Escape closes it as it would a dialog, taken by the window before the page sees the key.
    // Closed, the window beneath takes the keyboard back where it was.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), helpWindow);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, helpWindow, &QWidget::close);
    helpWindow->resize(720, 560);
    window() = helpWindow;
  }
  QWebEngineView* view = helpWindowView();
  static_cast<HelpPage*>(view->page())->show(page);
  window()->show();
  window()->raise();
  window()->activateWindow();
  // The keyboard in the page: a reader hears the heading it is put on, arrows and Page Down
  // scroll it.
  view->setFocus(Qt::OtherFocusReason);
}

QWebEngineView* helpWindowView() {
  return window() ? window()->findChild<QWebEngineView*>(QStringLiteral("helpView")) : nullptr;
}

}  // namespace hvx::desk
