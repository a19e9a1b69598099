#include "desk/pages/commands/save_as.h"

#include <unistd.h>

#include <QEventLoop>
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

#include "desk/pages/commands/page_commands.h"
#include "platform/qt/save_file_dialog.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/save_target.h"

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

// A page saved by the engine is read back whole before it is written for the user; a page of
// the program with its pictures is a few megabytes at most.
constexpr size_t kMaxSavedBytes = 256u << 20;

// A fresh folder only this user may enter, made for one save by the engine and removed with
// whatever the engine left in it (a cancelled save may leave a part).
class EngineOutput {
 public:
  explicit EngineOutput(const std::filesystem::path& pattern) : path_(pattern.string()) {
    if (::mkdtemp(path_.data()) == nullptr) {
      error_ = errno;
      path_.clear();
    }
  }
  ~EngineOutput() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  EngineOutput(const EngineOutput&) = delete;
  EngineOutput& operator=(const EngineOutput&) = delete;
  bool made() const { return !path_.empty(); }
  int error() const { return error_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int error_ = 0;
};

}  // namespace

void QtSaveAsDialogs::advise(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Halvex"), QString::fromStdString(text), QMessageBox::Ok, owner_);
  box.exec();
}

std::optional<ISaveAsDialogs::Target> QtSaveAsDialogs::chooseFile() {
  const platform::qt::SaveFileChoice choice = platform::qt::chooseSaveFile(
      owner_, QStringLiteral("Save As"), QString(),
      {{kArchiveFilter, QStringLiteral("mht")}, {kHtmlFilter, QStringLiteral("htm")}});
  if (choice.path.isEmpty()) return std::nullopt;
  Target target;
  target.path = choice.path.toStdString();
  target.webArchive = choice.kind == 0;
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
  // Judged before the engine does anything, by the rule every save of a user's file follows.
  platform::SaveTarget judged;
  if (!platform::judgeSaveTarget(target.path, platform::AtLink::kWriteItsTarget, judged, &error)) return false;

  // The engine never writes to the user's path: what it would do there (follow a link, wait on
  // a FIFO for good, make a file where a dangling link points) is beyond our rule. It writes
  // into a fresh folder of the program's own, and the result is put in place like any other
  // save of a user's file.
  const std::filesystem::path tempFolder = std::filesystem::path(tempPath_).parent_path();
  const EngineOutput output((tempFolder.empty() ? std::filesystem::path(".") : tempFolder) / "HalvexSave-XXXXXX");
  if (!output.made()) {
    error = "The page could not be saved to \"" + target.path + "\": no temporary folder could be made beside \"" +
            tempPath_ + "\" (" + std::strerror(output.error()) + ").";
    return false;
  }
  const std::string written = platform::joinPath(output.path(), target.webArchive ? "page.mht" : "page.htm");
  QWebEnginePage* page = saveBrowser()->page();
  QPointer<QWebEngineDownloadRequest> download;
  auto connection = QObject::connect(page->profile(), &QWebEngineProfile::downloadRequested, browser_.data(),
                                     [&download, page](QWebEngineDownloadRequest* request) {
                                       if (request->page() != page) return;
                                       download = request;
                                       if (request->state() == QWebEngineDownloadRequest::DownloadRequested)
                                         request->accept();
                                     });
  page->save(QString::fromStdString(written), target.webArchive ? QWebEngineDownloadRequest::MimeHtmlSaveFormat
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
  platform::RegularFileFailure failure;
  const std::optional<std::string> content =
      download->state() == QWebEngineDownloadRequest::DownloadCompleted
          ? platform::readRegularFile(written, kMaxSavedBytes + 1, &failure)
          : std::nullopt;
  if (!content || content->size() > kMaxSavedBytes) {
    error = "The page could not be saved to \"" + target.path + "\": the web view did not produce it.";
    return false;
  }
  // What was judged before the engine ran still holds: a name that was free takes no file that
  // another program made there meanwhile.
  const auto write = judged.nameFree ? platform::writeNewFileAtomically : platform::writeFileAtomically;
  return write(target.path, *content, &error, platform::AtLink::kWriteItsTarget);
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
    if (!writeTarget(*target, error)) {
      dialogs.warn(error);
    } else {
      written = true;
    }
  }
  removeQuietly(tempPath_);
  return written;
}

}  // namespace hvx::desk
