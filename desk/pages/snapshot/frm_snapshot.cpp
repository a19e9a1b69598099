/*
 * A dialog that shows the snapshot report. Each non-spontaneous show loads Properties/Snapshot.htm
 * into a WebPageView under a fresh load id. When the view reports that load, SnapshotReportBuilder
 * fills the page from the linked component source, and the Print and Save buttons act on the
 * result. Document changes reach the view through the change listener. closed_ and loadId_ make
 * late completions harmless: a stale or post-close pageLoaded is ignored, and the builder's guard
 * stops writing once the window closes or shows another document. Geometry is computed in twips by
 * snapShotLayout and converted to pixels.
 */
#include "desk/pages/snapshot/frm_snapshot.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>

#include "desk/pages/commands/save_as.h"
#include "desk/pages/snapshot/snapshot_layout.h"
#include "desk/pages/web_page_view.h"
#include "platform/paths.h"

namespace hvx::desk {
namespace {

// Twips at the 96 dots per inch the window's sizes were laid out for.
constexpr int kTwipsPerPixel = 15;
// Integer division truncates, so 9540 twips become 636 pixels and 7770 become 518.
int pixels(int twips) { return twips / kTwipsPerPixel; }

void paint(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

QPushButton* imageButton(const QString& name, const QString& face, const QString& tip, QWidget* parent) {
  auto* button = new QPushButton(face, parent);
  button->setObjectName(name);
  button->setToolTip(tip);
  button->setFixedSize(pixels(kSnapButtonWidth), pixels(kSnapButtonHeight));
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral(
      "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2f6db5, stop:1 #153762);"
      " color: white; font-weight: bold; font-size: 14px; border: 1px solid #0f2747; border-radius: 6px; }"
      "QPushButton:hover { background: #2f6db5; }"
      // These buttons draw their own face, so their mark is their own too: the program's dark
      // ring would not show on the dark face, an orange border does.
      "QPushButton:focus { border: 2px solid #f0a020; outline: none; }"));
  return button;
}

}  // namespace

frmSnapShot::frmSnapShot(Services services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)), source_(services_.description, services_.remote) {
  setObjectName(QStringLiteral("frmSnapShot"));
  setWindowTitle(QStringLiteral("SnapShot information"));
  setSizeGripEnabled(true);
  paint(this, QColor(236, 233, 214));
  resize(pixels(9540), pixels(7770));

  fraContainer_ = new QWidget(this);
  fraContainer_->setObjectName(QStringLiteral("fraContainer"));
  paint(fraContainer_, QColor(239, 247, 255));
  fraBrowser_ = new QWidget(fraContainer_);
  fraBrowser_->setObjectName(QStringLiteral("fraBrowser"));
  paint(fraBrowser_, QColor(239, 247, 255));
  wbBrowser_ = new WebPageView(fraBrowser_);
  wbBrowser_->setObjectName(QStringLiteral("wbBrowser"));
  wbBrowser_->setListener(this);

  imgSave_ = imageButton(QStringLiteral("imgSave"), QStringLiteral("Save"), QStringLiteral("Save the report"), this);
  imgPrint_ = imageButton(QStringLiteral("imgPrint"), QStringLiteral("Print"), QStringLiteral("Print the report"), this);
  connect(imgSave_, &QPushButton::clicked, this, [this] { imgSave_Click(); });
  connect(imgPrint_, &QPushButton::clicked, this, [this] { imgPrint_Click(); });

  // When no dialogs are supplied, the window creates its own, keeps them alive in ownDialogs_, and
  // points services_ at them, so imgSave_Click can always dereference the pointer.
  if (!services_.dialogs) {
    ownDialogs_ = std::make_unique<QtSaveAsDialogs>(this);
    services_.dialogs = ownDialogs_.get();
  }
  // An empty tempPagePath falls back to standAloneTempPath().
  saver_ = std::make_unique<StandAloneSaver>(services_.pagesFolder, services_.tempPagePath.empty()
                                                                        ? standAloneTempPath()
                                                                        : services_.tempPagePath,
                                             this);
  // Lays out the children once before the first show.
  Form_Resize();
}

frmSnapShot::~frmSnapShot() {
  // The listener is cleared first so the view cannot call back into a window being destroyed.
  wbBrowser_->setListener(nullptr);
  document_.reset();
}

void frmSnapShot::Form_Load() {
  const std::string path = platform::joinPath(services_.pagesFolder, "Properties/Snapshot.htm");
  document_ = PageDocument::loadFile(path);
  if (!document_) {
    // As a browser shows a missing file: a page of its own, in which the build finds nothing.
    document_ = PageDocument::fromHtml("<html><head><title>Page not found</title></head><body><p>The report page "
                                       "cannot be found.</p></body></html>",
                                       path);
  }
  document_->setChangeListener([this](const Element& element) { wbBrowser_->documentChanged(element); });
  // The incremented id marks this showing; pageLoaded ignores completions carrying any earlier id.
  wbBrowser_->showDocument(document_, path, ++loadId_);
}

void frmSnapShot::pageLoaded(uint64_t loadId) {
  if (loadId != loadId_ || closed_) return;
  BuildSnapshotReport("Snapshot", "../images/24snap.ico",
                      platform::joinPath(services_.pagesFolder, "Properties/snapshot.xsl"));
  // The build may see the window close, since its guard watches closed_, so the print element is
  // looked up only if the window is still open.
  if (closed_) return;
  // When hdPrint is absent, mhdPrint_ stays empty and both print paths do nothing.
  mhdPrint_ = document_ ? document_->getElementById("hdPrint") : Element();
  // The report the user asked for takes the keyboard: a reader speaks its name at once.
  wbBrowser_->focusPage();
}

void frmSnapShot::elementClicked(const std::string& id, bool) {
  // Only a click on the hdPrint element prints; every other click is ignored.
  if (mhdPrint_ && mhdPrint_.id() == id) wbBrowser_->print();
}

void frmSnapShot::BuildSnapshotReport(const std::string& title, const std::string& icon, const std::string& styleSheet) {
  ++builds_;
  // self turns null if the window is destroyed during the build, so the warning callback and the
  // emit check it first.
  QPointer<frmSnapShot> self(this);
  // The document present at the start is held weakly so the guard can tell when the window has
  // switched to another page.
  std::weak_ptr<PageDocument> page = document_;
  SnapshotReportBuilder builder(source_, [self](const std::string& text) { if (self) self->showWarning(text); },
                                services_.settings);
  SnapshotPlace place;
  // The report may be built without content here, and the hard disk dump path is passed through
  // from the services.
  place.contentRequired = false;
  place.hardDiskDumpPath = services_.hardDiskDumpPath;
  // Never into a closed window, nor into a page this window no longer shows.
  builder.Build(document_, [self, page] { return self && !self->closed_ && self->document_ == page.lock(); },
                title, icon, styleSheet, place);
  if (self) emit reportBuilt();
}

void frmSnapShot::showWarning(const std::string& text) {
  if (services_.warn) {
    services_.warn(text);
    return;
  }
  // Without a warn hook from the services, the warning goes to a modal box.
  QMessageBox::warning(this, QStringLiteral("Halvex"), QString::fromStdString(text));
}

void frmSnapShot::imgPrint_Click() {
  if (mhdPrint_) wbBrowser_->print();
}

void frmSnapShot::imgSave_Click() { saver_->SaveAs(document_.get(), *services_.dialogs); }

void frmSnapShot::Form_Resize() {
  // A minimized window has no usable size to lay out.
  if (isMinimized()) return;
  // Pixel sizes times 15 give twips: a 636-pixel width becomes 9540.
  const SnapShotLayout parts = snapShotLayout(width() * kTwipsPerPixel, height() * kTwipsPerPixel);
  auto place = [](QWidget* widget, const TwipRect& r) {
    widget->setGeometry(pixels(r.left), pixels(r.top), pixels(r.width), pixels(r.height));
  };
  // Without a browser rectangle, the three browser widgets keep their previous geometry.
  if (parts.browser) {
    place(fraContainer_, *parts.browser);
    place(fraBrowser_, *parts.browser);
    place(wbBrowser_, *parts.browser);
  }
  // The saver's browser is placed only once it exists.
  if (QWidget* save = saver_ ? saver_->existingBrowser() : nullptr) place(save, parts.saveBrowser);
  imgPrint_->move(pixels(parts.imgPrint.left), pixels(parts.imgPrint.top));
  imgSave_->move(pixels(parts.imgSave.left), pixels(parts.imgSave.top));
}

void frmSnapShot::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;   // a restore from the task bar is no new showing
  // Reopening clears closed_ so the new load's completion builds again.
  closed_ = false;
  Form_Load();
}

void frmSnapShot::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Form_Resize();
}

void frmSnapShot::closeEvent(QCloseEvent* event) {
  // closed_ is set before the base handler runs, so pending completions and the build guard stop
  // from then on.
  closed_ = true;
  QDialog::closeEvent(event);
}

}  // namespace hvx::desk
