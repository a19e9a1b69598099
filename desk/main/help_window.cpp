#include "desk/main/help_window.h"

#include <QDesktopServices>
#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace hvx::desk {
namespace {

// The help page: read, never run. Its links to places in the help file move there; a link to
// anything else opens in the desktop's browser and leaves the help as it is.
class HelpPage : public QWebEnginePage {
 public:
  explicit HelpPage(QObject* parent) : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent) {
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  }
  void show(const QUrl& page) {
    file_ = page.adjusted(QUrl::RemoveFragment);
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
  QUrl file_;
};

QPointer<QDialog>& window() {
  static QPointer<QDialog> theWindow;
  return theWindow;
}

}  // namespace

void ShowHelpWindow(QWidget* owner, const QUrl& page) {
  if (!window()) {
    auto* dialog = new QDialog(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Halvex Help"));
    auto* layout = new QVBoxLayout(dialog);
    auto* view = new QWebEngineView(dialog);
    view->setObjectName(QStringLiteral("helpView"));
    view->setPage(new HelpPage(view));
    view->setAccessibleName(QStringLiteral("Halvex Help"));
    layout->addWidget(view);
    dialog->resize(720, 560);
    window() = dialog;
  }
  QWebEngineView* view = helpWindowView();
  static_cast<HelpPage*>(view->page())->show(page);
  window()->show();
  window()->raise();
  window()->activateWindow();
  // The keyboard in the page: a reader starts reading the help, arrows and Page Down scroll it.
  view->setFocus(Qt::OtherFocusReason);
}

QWebEngineView* helpWindowView() {
  return window() ? window()->findChild<QWebEngineView*>(QStringLiteral("helpView")) : nullptr;
}

}  // namespace hvx::desk
