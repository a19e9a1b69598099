// The Files tab of the clean-up window: temporary files of this computer.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "desk/main/bas_tools.h"
#include "desk/testrun/button_pictures.h"
#include "desk/testrun/labelled_field.h"
#include "desk/tools/frm_cleanup_tools.h"
#include "desk/tools/product.h"
#include "platform/own_file.h"
#include "testlib/windows/keyboard_button.h"

namespace hvx::desk {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

constexpr const char* kCannotDelete = "Cannot delete the specified file";

}  // namespace

void frmCleanupTools::buildFiles() {
  QWidget* page = fraFiles_;
  lstFiles_ = new QListWidget(page);
  lstFiles_->setObjectName(QStringLiteral("lstFiles"));
  nameField(lstFiles_, QStringLiteral("Files"));   // named by its tab
  useFieldColour(lstFiles_);
  lstFiles_->setGeometry(0, 4, 250, 262);
  // The path shown is the file Remove would delete, however the line was chosen (a click, the
  // keyboard, or code): it follows the current line and its selection.
  connect(lstFiles_, &QListWidget::currentRowChanged, this, [this] { lstFiles_Click(); });
  connect(lstFiles_, &QListWidget::itemSelectionChanged, this, [this] { lstFiles_Click(); });

  auto* frame = new QGroupBox(QStringLiteral("Choose folder"), page);
  frame->setObjectName(QStringLiteral("Frame2"));
  frame->setGeometry(258, 0, 326, 172);
  txtSearchPath_ = new QLineEdit(frame);
  txtSearchPath_->setObjectName(QStringLiteral("txtSearchPath"));
  txtSearchPath_->setGeometry(8, 20, 310, 22);
  dirSearch_ = new QListWidget(frame);
  dirSearch_->setObjectName(QStringLiteral("dirSearch"));
  nameField(dirSearch_, frame->title());   // named by its frame
  dirSearch_->setGeometry(8, 46, 310, 90);
  drvSearchDrive_ = new QComboBox(frame);
  drvSearchDrive_->setObjectName(QStringLiteral("drvSearchDrive"));
  drvSearchDrive_->setGeometry(8, 142, 310, 22);
  useFieldColour(txtSearchPath_);
  useFieldColour(dirSearch_);

  chkSubfolders_ = new QCheckBox(QStringLiteral("Search subfolders"), page);
  chkSubfolders_->setObjectName(QStringLiteral("chkSubfolders"));
  chkSubfolders_->setGeometry(258, 176, 160, 20);
  chkSystemFiles_ = new QCheckBox(QStringLiteral("Search System Files"), page);
  chkSystemFiles_->setObjectName(QStringLiteral("chkSystemFiles"));
  chkSystemFiles_->setGeometry(258, 196, 160, 20);
  chkVolume_ = new QCheckBox(QStringLiteral("Search Volume Files"), page);
  chkVolume_->setObjectName(QStringLiteral("chkVolume"));
  chkVolume_->setGeometry(258, 216, 160, 20);
  auto* lookFor = new QLabel(QStringLiteral("Look for"), page);
  lookFor->setObjectName(QStringLiteral("lblStatic1"));
  lookFor->setGeometry(424, 178, 60, 18);
  cboLookFor_ = new QComboBox(page);
  cboLookFor_->setObjectName(QStringLiteral("cboLookFor"));
  cboLookFor_->setEditable(true);
  cboLookFor_->setGeometry(424, 198, 160, 22);

  prgSearchFiles_ = new QProgressBar(page);
  prgSearchFiles_->setObjectName(QStringLiteral("prgSearchFiles"));
  prgSearchFiles_->setRange(0, 10);
  prgSearchFiles_->setTextVisible(false);
  prgSearchFiles_->setGeometry(0, 272, 250, 14);
  // The chosen file's path above, one line of search status below. A path can be longer than
  // any box, so it scrolls in its own area: it is never cut and never runs under the status.
  auto* info = new QGroupBox(QStringLiteral("More Info"), page);
  info->setObjectName(QStringLiteral("fraFilesMoreInfo"));
  info->setGeometry(258, 240, 326, 106);
  auto* pathArea = new QScrollArea(info);
  pathArea->setObjectName(QStringLiteral("scrFilesMoreInfo1"));
  pathArea->setFrameShape(QFrame::NoFrame);
  pathArea->setWidgetResizable(true);
  pathArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lblFilesMoreInfo1_ = new QLabel;
  lblFilesMoreInfo1_->setObjectName(QStringLiteral("lblFilesMoreInfo1"));
  lblFilesMoreInfo1_->setWordWrap(true);
  lblFilesMoreInfo1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  pathArea->setWidget(lblFilesMoreInfo1_);
  pathArea->viewport()->setAutoFillBackground(false);
  lblFilesMoreInfo1_->setAutoFillBackground(false);
  lblFilesMoreInfo2_ = new QLabel(info);
  lblFilesMoreInfo2_->setObjectName(QStringLiteral("lblFilesMoreInfo2"));
  // One line whatever it shows (the count, or the folder being searched), cut at the right.
  lblFilesMoreInfo2_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  auto* infoLayout = new QVBoxLayout(info);
  infoLayout->addWidget(pathArea, 1);
  infoLayout->addWidget(lblFilesMoreInfo2_);
  for (QLabel* label : {lblFilesMoreInfo1_, lblFilesMoreInfo2_})
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);

  imgSearch_ = new QPushButton(page);
  imgSearch_->setObjectName(QStringLiteral("imgSearch"));
  imgRemove_ = new QPushButton(QStringLiteral("Remove"), page);
  imgRemove_->setObjectName(QStringLiteral("imgRemove"));
  auto* close = new QPushButton(QStringLiteral("Close"), page);
  close->setObjectName(QStringLiteral("imgClose"));
  imgSearch_->setGeometry(0, 352, 120, 30);
  imgRemove_->setGeometry(128, 352, 120, 30);
  close->setGeometry(464, 352, 120, 30);
  for (QPushButton* b : {imgSearch_, imgRemove_, close}) {
    b->setAutoDefault(false);
    hvxtest::windows::makeKeyboardButton(b, b->text());
  }
  imgSearch_->setIconSize(QSize(110, 24));
  setSearchButton(false);
  imgSearch_->setToolTip(QString());   // empty at load, which counts as "Search"
  connect(imgSearch_, &QPushButton::clicked, this, [this] { imgSearch_Click(); });
  connect(imgRemove_, &QPushButton::clicked, this, [this] { imgRemove_Click(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  tmrProgressSearchFiles_ = new QTimer(this);
  tmrProgressSearchFiles_->setInterval(1000);
  connect(tmrProgressSearchFiles_, &QTimer::timeout, this, [this] { progressStep(); });

  connect(txtSearchPath_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!QFileInfo(text).isDir()) return;
    refreshFolderList();
    selectDriveOf(text.toStdString());
  });
  connect(dirSearch_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    const QString folder = QDir(txtSearchPath_->text()).absoluteFilePath(item->text());
    moveSearchFolder(QDir::cleanPath(folder).toStdString());
  });
  connect(drvSearchDrive_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) moveSearchFolder(drvSearchDrive_->itemText(index).toStdString());
  });
}

void frmCleanupTools::loadFilesTab() {
  tmrProgressSearchFiles_->stop();
  progressCounter_ = 1;
  cboLookFor_->addItems({QStringLiteral("*.tmp"), QStringLiteral("*.bak"), QStringLiteral("(size = 0)")});
  cboLookFor_->setCurrentText(QStringLiteral("*.tmp"));
  search_ = std::make_unique<TempFileSearch>(services_.mounts != nullptr ? *services_.mounts
                                                                         : platform::SysRoot::system());
  for (const std::string& root : search_->searchRoots()) drvSearchDrive_->addItem(q(root));
  moveSearchFolder(QDir::currentPath().toStdString());
  chkSubfolders_->setChecked(true);
  chkSystemFiles_->setChecked(false);
  chkVolume_->setChecked(false);
  stopRequested_ = true;
  found_.clear();
  found_.reserve(256);
}

void frmCleanupTools::moveSearchFolder(const std::string& folder) {
  txtSearchPath_->setText(q(folder));
  selectDriveOf(folder);
  refreshFolderList();
}

void frmCleanupTools::selectDriveOf(const std::string& folder) {
  // The drive list shows the root the folder lies under (the longest one that holds it).
  int best = -1, bestLength = -1;
  for (int i = 0; i < drvSearchDrive_->count(); ++i) {
    const QString root = drvSearchDrive_->itemText(i);
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if ((q(folder) == root || q(folder).startsWith(prefix)) && root.size() > bestLength) {
      best = i;
      bestLength = static_cast<int>(root.size());
    }
  }
  if (best >= 0) drvSearchDrive_->setCurrentIndex(best);
}

// The folder list: the parent ("..") and the subfolders of the folder in the path box; links
// to folders are not offered.
void frmCleanupTools::refreshFolderList() {
  dirSearch_->clear();
  const QDir dir(txtSearchPath_->text());
  if (!dir.exists()) return;
  if (!dir.isRoot()) dirSearch_->addItem(QStringLiteral(".."));
  for (const QFileInfo& info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
    if (!info.isSymLink()) dirSearch_->addItem(info.fileName());
}

void frmCleanupTools::setSearchButton(bool searching) {
  searching_ = searching;
  const QString face = searching ? QStringLiteral("Stop Search") : QStringLiteral("Search");
  const QPixmap picture = buttonPicture(services_.programFolder, searching ? QStringLiteral("StopSearch.bmp")
                                                                           : QStringLiteral("Search.bmp"), face);
  imgSearch_->setIcon(QIcon(picture));
  imgSearch_->setText(picture.isNull() ? face : QString());
  imgSearch_->setToolTip(face);
  imgSearch_->setAccessibleName(face);   // its picture has no text a reader could say
}

// Only one walk is ever on the stack. The walk serves window events between folders, so a
// click on the button arrives while it runs: the first asks it to stop; a Search after that
// Stop (often in the same pass of events) is held until the walk has returned and then starts
// afresh, and a further Stop cancels it.
void frmCleanupTools::imgSearch_Click() {
  if (searching_) {
    stopRequested_ = true;
    searchAgain_ = false;
    searching_ = false;   // the running search sees the request and returns
    imgSearch_->setToolTip(QStringLiteral("Search"));
    return;
  }
  if (walking_) {
    searchAgain_ = true;
    searching_ = true;    // the next click stops the search that is waiting to start
    imgSearch_->setToolTip(QStringLiteral("Stop Search"));
    return;
  }
  do {
    searchAgain_ = false;
    runSearch();
  } while (searchAgain_);
}

void frmCleanupTools::runSearch() {
  const std::string folder = txtSearchPath_->text().toStdString();
  if (!QFileInfo(q(folder)).isDir()) {
    if (searching_) setSearchButton(false);
    ShowPlainMessage("Invalid path");
    return;
  }
  tmrProgressSearchFiles_->start();
  lstFiles_->clear();
  stopRequested_ = false;
  TempSearchSettings settings;
  settings.folder = folder;
  settings.lookFor = cboLookFor_->currentText().toStdString();
  settings.subfolders = chkSubfolders_->isChecked();
  settings.systemFilter = chkSystemFiles_->isChecked();
  settings.volumeFilter = chkVolume_->isChecked();
  setSearchButton(true);
  lblFilesMoreInfo1_->clear();
  imgRemove_->setEnabled(false);
  found_.clear();

  walking_ = true;
  search_->run(
      settings, found_,
      [this](const std::string& path) {
        QCoreApplication::processEvents();
        lblFilesMoreInfo2_->setText(q(path));
        // Files found so far appear as the walk goes.
        for (int i = lstFiles_->count(); i < static_cast<int>(found_.size()); ++i)
          lstFiles_->addItem(q(found_[static_cast<size_t>(i)].name));
      },
      [this] { return stopRequested_; });
  walking_ = false;
  for (int i = lstFiles_->count(); i < static_cast<int>(found_.size()); ++i)
    lstFiles_->addItem(q(found_[static_cast<size_t>(i)].name));

  prgSearchFiles_->setValue(1);
  tmrProgressSearchFiles_->stop();
  imgRemove_->setEnabled(true);
  setSearchButton(searchAgain_);
  showFoundCount();
  tellFilled(lstFiles_);
}

void frmCleanupTools::showFoundCount() {
  lblFilesMoreInfo2_->setText(QStringLiteral(" %1 file(s) found").arg(found_.size()));
}

void frmCleanupTools::progressStep() {
  if (prgSearchFiles_->maximum() > progressCounter_) ++progressCounter_;
  else progressCounter_ = static_cast<int16_t>(prgSearchFiles_->minimum());
  prgSearchFiles_->setValue(progressCounter_);
}

// The chosen line: the current one, and only while it is selected.
int frmCleanupTools::chosenFileLine() const {
  const int line = lstFiles_->currentRow();
  if (line < 0 || line >= static_cast<int>(found_.size())) return -1;
  const QListWidgetItem* item = lstFiles_->item(line);
  return item != nullptr && item->isSelected() ? line : -1;
}

void frmCleanupTools::lstFiles_Click() {
  const int line = chosenFileLine();
  if (line < 0) lblFilesMoreInfo1_->clear();   // Remove would delete nothing
  else lblFilesMoreInfo1_->setText(q("Path:\n" + found_[static_cast<size_t>(line)].path));
}

void frmCleanupTools::imgRemove_Click() {
  if (walking_) return;   // the walk is still adding to the list
  const int line = chosenFileLine();
  if (line < 0) {
    ShowPlainMessage(std::string(kCannotDelete) + "\n\nNo file is chosen in the list.");
    return;
  }
  const std::vector<std::string> folders =
      services_.cleanupFolders ? services_.cleanupFolders() : userCleanupFolders();
  const platform::OwnFileRefusal result = removeFoundFile(found_[static_cast<size_t>(line)], folders);
  if (result != platform::OwnFileRefusal::kNone) {
    ShowPlainMessage(std::string(kCannotDelete) + "\n\n" + refusalReason(result));
    return;
  }
  found_.erase(found_.begin() + line);
  if (found_.capacity() - found_.size() >= 256) found_.shrink_to_fit();
  delete lstFiles_->takeItem(line);
  showFoundCount();
  // The list would make the next line current; a further Remove must not delete a file the
  // user never chose.
  forgetChoice(lstFiles_, lblFilesMoreInfo1_);
}

}  // namespace hvx::desk
