#include "desk/pages/commands/save_as.h"

#include <unistd.h>

#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "desk/pages/commands/page_commands.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace hvx::desk {
namespace {

// setContent carries the page as a data address, which the web engine caps at 2 MB.
constexpr qsizetype kContentLimit = 2 * 1000 * 1000;

const QString kArchiveFilter = QStringLiteral("Web Archive, single file (*.mht)");
const QString kHtmlFilter = QStringLiteral("Web Page, HTML only (*.htm *.html)");

// Pumps events until done() holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int milliseconds) {
  if (done()) return true;
  QEventLoop loop;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  tick.start(20);
  loop.exec();
  return done();
}

void removeQuietly(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace

void QtSaveAsDialogs::advise(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Halvex"), QString::fromStdString(text), QMessageBox::Ok, owner_);
  box.exec();
}

std::optional<ISaveAsDialogs::Target> QtSaveAsDialogs::chooseFile() {
  QString filter;
  const QString path = QFileDialog::getSaveFileName(owner_, QStringLiteral("Save As"), QString(),
                                                    kArchiveFilter + QStringLiteral(";;") + kHtmlFilter, &filter);
  if (path.isEmpty()) return std::nullopt;
  Target target;
  target.path = path.toStdString();
  target.webArchive = filter != kHtmlFilter;
  return target;
}

void QtSaveAsDialogs::warn(const std::string& text) {
  QMessageBox::warning(owner_, QStringLiteral("Halvex"), QString::fromStdString(text));
}

bool savesAsWebArchive(const std::string& path, bool archiveChosen) {
  const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
  if (suffix == QLatin1String("mht") || suffix == QLatin1String("mhtml")) return true;
  if (suffix == QLatin1String("htm") || suffix == QLatin1String("html")) return false;
  return archiveChosen;
}

std::string standAloneTempPath() { return platform::joinPath(platform::userDataFolder(true), "HalvexInfo.htm"); }

std::string saveTargetProblem(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  if (target.filename().empty()) return "No file name was given.";
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return "The folder \"" + folder.string() + "\" does not exist. Choose an existing folder.";
  if (fs::exists(target, ec)) {
    if (fs::is_directory(target, ec)) return "\"" + path + "\" is a folder.";
    if (::access(path.c_str(), W_OK) != 0)
      return "The file \"" + path + "\" cannot be written: " + std::strerror(errno) + ".";
  } else if (::access(folder.c_str(), W_OK) != 0) {
    return "The folder \"" + folder.string() + "\" cannot be written: " + std::strerror(errno) + ".";
  }
  return "";
}

StandAloneSaver::StandAloneSaver(std::string pagesFolder, std::string tempPath, QWidget* owner)
    : pagesFolder_(std::move(pagesFolder)), tempPath_(std::move(tempPath)), owner_(owner) {}

StandAloneSaver::~StandAloneSaver() {
  if (browser_ && !browser_->parent()) delete browser_.data();
}

QWebEngineView* StandAloneSaver::existingBrowser() const { return browser_; }

QWebEngineView* StandAloneSaver::saveBrowser() {
  if (!browser_) {
    // Kept 10 x 10 in the owner's corner; made only when a page is first saved.
    browser_ = new QWebEngineView(owner_);
    browser_->setObjectName(QStringLiteral("wbBrowserSave"));
    browser_->setGeometry(0, 0, 10, 10);
    browser_->lower();
    QObject::connect(browser_, &QWebEngineView::loadFinished, browser_, [this](bool) { loaded_ = true; });
  }
  return browser_;
}

bool StandAloneSaver::loadTemporaryPage(const std::string& text) {
  QWebEngineView* browser = saveBrowser();
  loaded_ = false;
  const QByteArray bytes = QByteArray::fromStdString(text);
  // The page's relative links ("../Custom/styles.css", "../images/…") resolve as they do for the
  // page files in "Pages/General Info".
  const QUrl base = QUrl::fromLocalFile(QString::fromStdString(platform::joinPath(pagesFolder_, "General Info/HalvexInfo.htm")));
  if (bytes.size() < kContentLimit)
    browser->page()->setContent(bytes, QStringLiteral("text/html;charset=US-ASCII"), base);
  else
    browser->page()->load(QUrl::fromLocalFile(QString::fromStdString(tempPath_)));
  return true;
}

bool StandAloneSaver::writeTarget(const ISaveAsDialogs::Target& target, std::string& error) {
  QWebEnginePage* page = saveBrowser()->page();
  QPointer<QWebEngineDownloadRequest> download;
  auto connection = QObject::connect(page->profile(), &QWebEngineProfile::downloadRequested, browser_.data(),
                                     [&download, page](QWebEngineDownloadRequest* request) {
                                       if (request->page() != page) return;
                                       download = request;
                                       if (request->state() == QWebEngineDownloadRequest::DownloadRequested)
                                         request->accept();
                                     });
  page->save(QString::fromStdString(target.path), target.webArchive ? QWebEngineDownloadRequest::MimeHtmlSaveFormat
                                                                    : QWebEngineDownloadRequest::SingleHtmlSaveFormat);
  const bool ended = waitUntil([&] { return download && download->isFinished(); }, timeout_);
  QObject::disconnect(connection);
  if (!ended) {
    if (download) download->cancel();
    error = "The page could not be saved to \"" + target.path + "\": writing did not finish in time.";
    return false;
  }
  // Only the outcome is read: the engine's reason text of an interrupted save is not safe to
  // ask for once the save has ended.
  std::error_code ec;
  if (download->state() != QWebEngineDownloadRequest::DownloadCompleted || !std::filesystem::exists(target.path, ec)) {
    error = "The page could not be saved to \"" + target.path + "\": the file could not be written there.";
    return false;
  }
  return true;
}

bool StandAloneSaver::SaveAs(PageDocument* page, ISaveAsDialogs& dialogs) {
  if (!page) {
    dialogs.warn(kCannotRetrieveDocument);
    return false;
  }
  const std::string text = StandAlonePage(pageTitle(*page), pageBodyHtml(*page));
  // Written whole and renamed into place: a link at the temporary path is replaced, never
  // written through (it cannot lead the write to another file).
  std::string error;
  if (!platform::writeFileAtomically(tempPath_, text, &error, platform::AtLink::kReplaceIt)) {
    dialogs.warn("The page cannot be prepared for saving. " + error);
    return false;
  }
  loadTemporaryPage(text);
  dialogs.advise(kSaveAdvice);
  bool written = false;
  if (!waitUntil([&] { return loaded_; }, timeout_)) {
    dialogs.warn("The page could not be prepared for saving: it did not load in time.");
  } else if (auto target = dialogs.chooseFile()) {
    // A name typed as "report.htm" while the archive type is still selected gets the page
    // alone: a browser would show an archive under that name as raw text.
    target->webArchive = savesAsWebArchive(target->path, target->webArchive);
    const std::string problem = saveTargetProblem(target->path);
    if (!problem.empty()) {
      dialogs.warn(problem);
    } else if (!writeTarget(*target, error)) {
      dialogs.warn(error);
    } else {
      written = true;
    }
  }
  removeQuietly(tempPath_);
  return written;
}

}  // namespace hvx::desk
