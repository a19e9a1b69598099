#include "desk/testrun/batch/frm_batch_file.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "desk/main/bas_tools.h"
#include "desk/testrun/batch/batch_run.h"
#include "desk/testrun/batch/batch_test_tree.h"
#include "desk/testrun/batch/batch_tree.h"
#include "desk/testrun/batch_log.h"
#include "desk/testrun/button_pictures.h"
#include "desk/testrun/labelled_field.h"
#include "desk/testrun/pickers/frm_log.h"
#include "platform/qt/save_file_dialog.h"
#include "platform/paths.h"
#include "remote_codec/program_version.h"
#include "runtime/error.h"
#include "runtime/numeric.h"
#include "testlib/windows/keyboard_button.h"

using hvx::remote_codec::ProgramVersionText;

namespace hvx::desk {
namespace {

constexpr int kKeyRole = Qt::UserRole;
const QColor kWindowColour(236, 233, 214);
const QColor kBoxColour(239, 247, 255);

int& openWindows() {
  static int count = 0;
  return count;
}

void warn(const std::string& title, const std::string& text) {
  std::string t = title;
  ShowWarning(t, text);
}

}  // namespace

int BatchWindowsOpen() { return openWindows(); }

frmBatchFile::frmBatchFile(Services services, QWidget* parent) : QDialog(parent), services_(std::move(services)) {
  setObjectName(QStringLiteral("frmBatchFile"));
  setWindowTitle(QStringLiteral("Batch testing"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint);
  buildControls();
}

frmBatchFile::~frmBatchFile() { unload(); }

void frmBatchFile::buildControls() {
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kWindowColour);
  setPalette(colours);
  setAutoFillBackground(true);
  const QString boxStyle = QStringLiteral("background: %1;").arg(kBoxColour.name());

  auto* fraTests = new QGroupBox(QStringLiteral("Tests selections"), this);
  tvTests_ = new BatchTestTree(fraTests);
  tvTests_->setObjectName(QStringLiteral("tvTests"));
  tvTests_->setHeaderHidden(true);
  tvTests_->setAccessibleName(fraTests->title());   // a reader names the tree by what it holds
  tvTests_->setStyleSheet(QStringLiteral("QTreeWidget { %1 }").arg(boxStyle));
  (new QVBoxLayout(fraTests))->addWidget(tvTests_);
  connect(tvTests_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (!fromCode_) tvTests_NodeCheck(item);
  });

  auto* buttons = new QVBoxLayout;
  auto addButton = [&](const char* name, const QString& text, void (frmBatchFile::*click)()) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromUtf8(name));
    // A Tab stop that a click leaves the focus (and the passes check) where it is.
    hvxtest::windows::makeKeyboardButton(button, text);
    button->setIcon(QIcon(drawnButtonPicture(text)));
    button->setIconSize(QSize(96, 32));
    button->setToolTip(text);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, click);
    buttons->addWidget(button);
    return button;
  };
  addButton("imgSave", QStringLiteral("Save"), &frmBatchFile::imgSave_Click);
  addButton("imgSaveAs", QStringLiteral("Save as"), &frmBatchFile::imgSaveAs_Click);
  addButton("imgLoad", QStringLiteral("Load"), &frmBatchFile::imgLoad_Click);
  addButton("imgRun", QStringLiteral("Run"), &frmBatchFile::imgRun_Click);
  addButton("imgClose", QStringLiteral("Close"), &frmBatchFile::imgClose_Click);
  buttons->addStretch();

  auto* fraOptions = new QGroupBox(QStringLiteral("Options"), this);
  auto* options = new QGridLayout(fraOptions);
  auto* passesLabel = new QLabel(QStringLiteral("Number of test &passes"), fraOptions);
  options->addWidget(passesLabel, 0, 0);
  txtNoOfPasses_ = new QLineEdit(QStringLiteral("1"), fraOptions);
  labelField(passesLabel, txtNoOfPasses_);   // Alt+P reaches the field
  txtNoOfPasses_->setObjectName(QStringLiteral("txtNoOfPasses"));
  txtNoOfPasses_->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(boxStyle));
  // Checked when the focus leaves it for another control; a click on a picture button leaves
  // the focus here, so it does not run the check.
  passesCheck_ = new LeaveFieldCheck(
      txtNoOfPasses_,
      [](const std::string& text) {
        int32_t passes = 0;
        return !text.empty() && ParseBatchPasses(text, passes) ? std::string() : std::string(kPassesMessage);
      },
      [](const std::string& message) { warn("", message); });
  options->addWidget(txtNoOfPasses_, 0, 1);
  chkSaveLogToFile_ = new QCheckBox(QStringLiteral("Save lo&g to a file"), fraOptions);
  chkSaveLogToFile_->setObjectName(QStringLiteral("chkSaveLogToFile"));
  chkSaveLogToFile_->setChecked(true);
  connect(chkSaveLogToFile_, &QCheckBox::toggled, this, [this] { chkSaveLogToFile_Click(); });
  options->addWidget(chkSaveLogToFile_, 1, 0, 1, 2);
  auto* fileNameLabel = new QLabel(QStringLiteral("File name"), fraOptions);
  options->addWidget(fileNameLabel, 2, 0);
  txtFileName_ = new QLineEdit(QStringLiteral("log.txt"), fraOptions);
  labelField(fileNameLabel, txtFileName_);   // named by its label, not by the frame around it
  txtFileName_->setObjectName(QStringLiteral("txtFileName"));
  txtFileName_->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(boxStyle));
  options->addWidget(txtFileName_, 2, 1);
  auto smallButton = [&](const char* name, const QString& face, const QString& caption,
                         void (frmBatchFile::*click)()) {
    auto* button = new QToolButton(fraOptions);
    button->setObjectName(QString::fromUtf8(name));
    button->setText(face);
    button->setToolTip(caption);
    hvxtest::windows::makeKeyboardButton(button, caption);
    connect(button, &QToolButton::clicked, this, click);
    return button;
  };
  // The browse button's face is "..."; its tip and a reader say what it does.
  imgBrowseLogFile_ = smallButton("imgBrowseLogFile", QStringLiteral("..."), QStringLiteral("Browse"),
                                  &frmBatchFile::imgBrowseLogFile_Click);
  imgViewLog_ = smallButton("imgViewLog", QStringLiteral("View"), QStringLiteral("View"), &frmBatchFile::imgViewLog_Click);
  options->addWidget(imgBrowseLogFile_, 2, 2);
  options->addWidget(imgViewLog_, 2, 3);
  // Exactly one of the two is always selected.
  logChoice_ = new QButtonGroup(this);
  logChoice_->setExclusive(true);
  rbLogRewrite_[0] = new QRadioButton(QStringLiteral("Re-&write existing log file"), fraOptions);
  rbLogRewrite_[1] = new QRadioButton(QStringLiteral("&Append to existing log file"), fraOptions);
  for (int i = 0; i < 2; ++i) {
    rbLogRewrite_[i]->setObjectName(QStringLiteral("rbLogRewrite%1").arg(i));
    logChoice_->addButton(rbLogRewrite_[i], i);
    options->addWidget(rbLogRewrite_[i], 3, i * 2, 1, 2);
  }
  rbLogRewrite_[0]->setChecked(true);

  auto* top = new QHBoxLayout;
  top->addWidget(fraTests, 1);
  top->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(fraOptions);
  resize(560, 600);
}

void frmBatchFile::showEvent(QShowEvent* event) {
  if (!loaded_) Form_Load();
  QDialog::showEvent(event);
}

void frmBatchFile::Form_Load() {
  if (loaded_) return;
  loaded_ = true;
  BatchTestTree::Untold untold(*tvTests_);   // a reader is given the batch as the window shows
  ++openWindows();
  batchLogState().open = true;
  buildTree();
  mobjBatchTestFile_ = CBatchTestFile();
  mobjBatchTestFile_.Version(ProgramVersionText());
  if (batchFile_.empty()) return;
  std::string message;
  if (!mobjBatchTestFile_.LoadFromFile(batchFile_, message)) {
    warn("Error", message);
    return;
  }
  if (!LoadBatchFileInControls(message)) warn("Error", message);
}

void frmBatchFile::buildTree() {
  IHardwareFacade* hardware = services_.hardware;
  BatchTreeMachine machine;
  machine.cores = hardware ? hardware->GetCoresCount() : 0;
  // Both questions are asked, always, and of this computer.
  const bool has64 = hardware && hardware->HVX_CPUSuports64BitsRegisters();
  const bool win64 = hardware && hardware->HVX_CPUIsWin64();
  machine.has64BitRegisters = has64 && win64;
  glngNetCardsNo_ = hardware ? hardware->GetNetCardsCount() : 0;
  // The Network tests are offered for the adapters a batch tests, as on the Tests tab.
  machine.netCards = hardware ? static_cast<int32_t>(OfferedNetCards(*hardware, glngNetCardsNo_).size()) : 0;

  fromCode_ = true;
  tvTests_->clearLines();
  // The lines are made apart from the tree and joined to it at once: each line made in the tree
  // is a change of the tree's rows that the view tells a reader.
  std::map<std::string, QTreeWidgetItem*> items;
  std::vector<QTreeWidgetItem*> roots;
  for (const BatchTreeNode& spec : BatchTreeNodes(machine)) {
    auto* item = spec.parentKey.empty() ? roots.emplace_back(new QTreeWidgetItem)
                                        : new QTreeWidgetItem(items.at(spec.parentKey));
    item->setText(0, QString::fromStdString(spec.caption));
    item->setData(0, kKeyRole, QString::fromStdString(spec.key));
    std::string component;
    int32_t code = 0;
    const bool test = SplitTestKey(spec.key, component, code);
    item->setData(0, BatchTestTree::kTestRole, test);
    // A test never opens: no expansion is shown or told for it.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | (test ? Qt::ItemNeverHasChildren : Qt::NoItemFlags));
    item->setCheckState(0, Qt::Unchecked);
    items[spec.key] = item;
  }
  tvTests_->addTopLevelItems(QList<QTreeWidgetItem*>(roots.begin(), roots.end()));
  tvTests_->expandAll();
  fromCode_ = false;
  tellTicks();
  if (glngNetCardsNo_ == 0) ShowPlainMessage(kNetCardsMessage);
}

QTreeWidget* frmBatchFile::tvTests() const { return tvTests_; }

// What the batch holds, where a reader finds it without visiting each line: the tree's description
// ("9 of 59 tests ticked"), read when the focus enters the tree, and the window's, which names the
// batch file too and is read whenever the window becomes the active one (it opens, or a file
// dialog closes after Load).
void frmBatchFile::tellTicks() {
  const QString count = TickCountText(tvTests_->ticks());
  tvTests_->setAccessibleDescription(count);
  const std::string file = std::filesystem::path(batchFile_).filename().string();
  setAccessibleDescription(file.empty() ? QStringLiteral("New batch, %1.").arg(count)
                                        : QStringLiteral("Batch file %1, %2.").arg(QString::fromStdString(file), count));
}

QTreeWidgetItem* frmBatchFile::node(const std::string& key) const {
  for (QTreeWidgetItemIterator it(tvTests_); *it; ++it)
    if ((*it)->data(0, kKeyRole).toString().toStdString() == key) return *it;
  return nullptr;
}

std::vector<std::string> frmBatchFile::tickedKeys() const {
  std::vector<std::string> keys;
  for (QTreeWidgetItemIterator it(tvTests_); *it; ++it)
    if ((*it)->checkState(0) == Qt::Checked) keys.push_back((*it)->data(0, kKeyRole).toString().toStdString());
  return keys;
}

void frmBatchFile::setChecked(QTreeWidgetItem* item, bool on) {
  const bool before = fromCode_;
  fromCode_ = true;
  item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  fromCode_ = before;
}

void frmBatchFile::tvTests_NodeCheck(QTreeWidgetItem* item) {
  // Every descendant takes the node's state; nothing changes upwards.
  const bool on = item->checkState(0) == Qt::Checked;
  std::vector<QTreeWidgetItem*> pending{item};
  while (!pending.empty()) {
    QTreeWidgetItem* current = pending.back();
    pending.pop_back();
    for (int i = current->childCount() - 1; i >= 0; --i) {
      setChecked(current->child(i), on);
      pending.push_back(current->child(i));
    }
  }
  tellTicks();
  if (item->childCount() > 0) tvTests_->tellGroupTicks(item);
}

void frmBatchFile::chkSaveLogToFile_Click() {
  const bool on = chkSaveLogToFile_->isChecked();
  txtFileName_->setEnabled(on);
  rbLogRewrite_[0]->setEnabled(on);
  rbLogRewrite_[1]->setEnabled(on);
  imgBrowseLogFile_->setEnabled(on);
}

void frmBatchFile::txtNoOfPasses_LostFocus() { passesCheck_->checkNow(); }

bool frmBatchFile::LoadBatchFileInControls(std::string& strErrorMsg) {
  try {
    fromCode_ = true;
    for (QTreeWidgetItemIterator it(tvTests_); *it; ++it) (*it)->setCheckState(0, Qt::Unchecked);
    for (int32_t index = 0; index < mobjBatchTestFile_.BatchTestsNo(); ++index)
      if (QTreeWidgetItem* item = node(mobjBatchTestFile_.BatchTestIDByIdx(index))) item->setCheckState(0, Qt::Checked);
    fromCode_ = false;
    txtNoOfPasses_->setText(QString::number(mobjBatchTestFile_.TestPasses()));
    chkSaveLogToFile_->setChecked(mobjBatchTestFile_.CreateLog());
    // One of the two choices is always selected: re-write, or append.
    rbLogRewrite_[mobjBatchTestFile_.OverwriteLog() ? 0 : 1]->setChecked(true);
    txtFileName_->setText(QString::fromStdString(mobjBatchTestFile_.LogFile()));
    chkSaveLogToFile_Click();
    tellTicks();
    return true;
  } catch (...) {
    fromCode_ = false;
    tellTicks();
    const ErrorInfo error = currentErrorInfo();
    strErrorMsg = "[frmBatchFile.LoadBatchFileInControls] Error " + std::to_string(error.number) + " - " + error.description;
    return false;
  }
}

// When a file dialog closes, the window manager may hand the keyboard to another of the program's
// windows, or to none; the window the user came from takes it back, so a keyboard user goes on
// from the button that opened the dialog.
void frmBatchFile::takeKeyboardBack() {
  if (!isVisible()) return;
  raise();
  activateWindow();
}

namespace {
// What a batch file's name ends in: the open dialog lists these.
const QString kBatchExtension = QStringLiteral("bt");
}  // namespace

std::string frmBatchFile::SelectBatchTestFileName(bool open) {
  const FileDialog kind = open ? FileDialog::kOpenBatch : FileDialog::kSaveBatch;
  std::string chosen;
  if (services_.selectFile) {
    chosen = services_.selectFile(kind, batchFile_);
  } else {
    const QString filter = QStringLiteral("Halvex Batch File (*.bt)");
    const QString start = QString::fromStdString(batchFile_);
    chosen = (open ? QFileDialog::getOpenFileName(this, QStringLiteral("Load batch test file"), start, filter)
                   : platform::qt::chooseSaveFile(this, QStringLiteral("Save batch test file"), start, {{filter, kBatchExtension}},
                                                  false)
                         .path)
                 .toStdString();
  }
  takeKeyboardBack();
  return chosen;
}

void frmBatchFile::imgLoad_Click() {
  const std::string chosen = SelectBatchTestFileName(true);
  if (chosen.empty()) return;   // a cancelled dialog keeps the batch as it was
  // The file is read into a new object first: a file that is no batch file leaves the tree,
  // the options and the current batch as they were.
  CBatchTestFile loaded = mobjBatchTestFile_;
  std::string message;
  if (!loaded.LoadFromFile(chosen, message)) {
    warn("Error", message);
    return;
  }
  batchFile_ = chosen;
  mobjBatchTestFile_ = std::move(loaded);
  if (!LoadBatchFileInControls(message)) warn("Error", message);
}

void frmBatchFile::saveTo(bool choose) {
  if (choose || batchFile_.empty()) {
    const std::string chosen = SelectBatchTestFileName(false);
    if (chosen.empty()) return;
    batchFile_ = chosen;
    tellTicks();   // the window names the batch's new file
  }
  mobjBatchTestFile_.ClearBatchTestIDs();
  for (QTreeWidgetItemIterator it(tvTests_); *it; ++it)
    if ((*it)->checkState(0) == Qt::Checked)
      mobjBatchTestFile_.AddTestId((*it)->text(0).toStdString(), (*it)->data(0, kKeyRole).toString().toStdString());
  int32_t passes = 1;
  if (!ParseBatchPasses(txtNoOfPasses_->text().toStdString(), passes)) {
    passesCheck_->refuse(kPassesMessage);
    return;
  }
  mobjBatchTestFile_.TestPasses(passes);
  const bool logOn = chkSaveLogToFile_->isChecked();
  mobjBatchTestFile_.CreateLog(logOn);
  mobjBatchTestFile_.OverwriteLog(logOn && rbLogRewrite_[0]->isChecked());
  mobjBatchTestFile_.LogFile(logOn ? txtFileName_->text().toStdString() : std::string());
  std::string message;
  if (!mobjBatchTestFile_.Save2File(batchFile_, message)) warn("Error saving batch file", message);
}

void frmBatchFile::imgSave_Click() { saveTo(false); }
void frmBatchFile::imgSaveAs_Click() { saveTo(true); }

void frmBatchFile::imgBrowseLogFile_Click() {
  std::string chosen;
  if (services_.selectFile) {
    chosen = services_.selectFile(FileDialog::kSaveLog, txtFileName_->text().toStdString());
  } else {
    chosen = platform::qt::chooseSaveFile(this, QStringLiteral("Save log file"), txtFileName_->text(),
                                          {{QStringLiteral("Halvex Log File (*.log)"), QStringLiteral("log")}})
                 .path.toStdString();
  }
  takeKeyboardBack();
  if (!chosen.empty()) txtFileName_->setText(QString::fromStdString(chosen));
}

std::string frmBatchFile::logPath(const std::string& name) const {
  const std::string typed = platform::expandHome(name);
  std::string path = typed;
  if (typed.find('/') == std::string::npos) {
    const std::string folder = services_.logFolder.empty() ? platform::userDataFolder() : services_.logFolder;
    path = platform::joinPath(folder, typed);
  }
  if (path.empty() || path.front() == '/') return path;
  std::error_code failed;
  const std::filesystem::path whole = std::filesystem::absolute(path, failed);
  return failed ? path : whole.string();
}

void frmBatchFile::imgViewLog_Click() {
  const std::string path = logPath(txtFileName_->text().toStdString());
  // Judged and read in one go from the same descriptor; the viewer gets the text, not the name.
  const LogReading reading = ReadLog(path);
  if (!reading.problem.empty()) {
    warn("", reading.problem);
    return;
  }
  frmLog viewer(this);
  viewer.LogString = LogViewText(reading, true);
  viewer.CutNotice = LogCutNotice(reading);
  viewer.exec();
}

void frmBatchFile::imgClose_Click() { reject(); }   // the unload, as the frame's close does

void frmBatchFile::done(int result) {
  unload();
  QDialog::done(result);
}

void frmBatchFile::unload() {
  if (!loaded_ || unloaded_) return;
  unloaded_ = true;
  // The open flag stays up while any other batch window is still open.
  if (--openWindows() == 0) batchLogState().open = false;
}

}  // namespace hvx::desk
