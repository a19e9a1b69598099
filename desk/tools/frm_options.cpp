/*
 * Builds and runs the seven-page Options dialog. The constructor makes the tab strip, one group
 * box per page and the OK, Cancel and Apply buttons. Form_Load runs on the first show or
 * selectTab: it reads the store into GlobalSettings and then into the controls, and rebuilds the
 * strip. With EnabledTabs set to n, one tab is left and page n is shown. OK and Apply write the
 * controls back to GlobalSettings and to the store's "Settings" section. done clears loaded_, so
 * the next opening loads again.
 */
#include "desk/tools/frm_options.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

#include "desk/main/bas_tools_qt.h"
#include "desk/main/global_settings.h"
#include "desk/tools/product.h"
#include "desk/tools/first_field.h"
#include "desk/tools/tab_strip_keys.h"
#include "desk/pages/snapshot/snapshot_settings.h"
#include "runtime/text.h"

namespace hvx::desk {
namespace {

// Tab i, counted from 0, shows fraOptions_[i], whose caption is kFrameCaptions[i]; the two tables
// must stay in the same order.
const char* const kTabTexts[7] = {"User", "Netcard tests", "Owner/Customer", "Computer/Technician",
                                  "Ratings table", "Report", "Interface"};
const char* const kFrameCaptions[7] = {"User information", "Net Card Tests Options", "Owner/Customer information",
                                       "Computer/Technician information", "Ratings table", "Report information",
                                       "Interface"};
// In the same order as the field pointers and keys in LoadOptionsInControls and SaveOptions.
const char* const kUserLabels[11] = {"Full Name:", "Company Name:", "Address 1:", "Address 2:", "City:", "State:",
                                     "Zip:", "Country:", "Phone No:", "Fax:", "Email:"};
const char* const kNetcardLabels[4] = {
    "Please select a source file on the network for Read test :",
    "Please select a destination file on your computer for Read test :",
    "Please select a source file on your computer for Write test :",
    "Please select a destination file on the network for Write test :"};
// Entries 0-9 go on the Owner/Customer page and 10-12 on the Computer/Technician page, all in the
// one txtOwner_ array.
const char* const kOwnerLabels[13] = {"Name:",     "Company:",  "Address:", "City",           "State:",
                                      "Zip",       "Country:",  "Telephone:", "FAX:",         "E-mail:",
                                      "System Serial #:", "Monitor Serial #:", "Technician Name:"};
const char* const kRatingColumns[4] = {"Minimum:", "Average:", "Optimum:", "Superior:"};
const char* const kRatingRows[5] = {"CPU Type:", "CPU Speed (MHz):", "Total Memory (MB):", "Total Disk Space (G):",
                                    "Video Memory (MB):"};
const char* const kReportSections[20] = {
    "Header information", "System",        "Processor",  "Memory",         "Hard Disk Drives", "CD/DVD Drives",
    "Floppy Drives",      "Display Adapters", "Monitor", "Network Adapters", "Modems",          "Sound Cards",
    "Keyboard",           "Mouse",         "Serial Ports", "Parallel Ports", "USB Controllers", "PCI",
    "System Devices",     "IDE"};
// Four per rating row, in row order (index 4*r + c); a stored SnapRating replaces them on load.
const char* const kRatingDefaults[20] = {"500", "600", "700",  "1500", "1000", "2000", "3000", "4000", "128", "256",
                                         "512", "1024", "30",  "60",   "120",  "250",  "8",    "32",   "64",  "256"};

QString q(const std::string& text) { return QString::fromStdString(text); }
std::string s(const QString& text) { return text.toStdString(); }

// The name takes the form "txtUser(3)", so a control is found by its array name and index.
QLineEdit* textBox(QWidget* parent, const char* name, int index) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index));
  useFieldColour(box);
  return box;
}

// The default Browse: a cancelled dialog gives an empty path, which becomes nullopt.
std::optional<std::string> openFileDialog(QWidget* owner, const std::string& fileName) {
  const QString chosen = QFileDialog::getOpenFileName(owner, QString(), q(fileName));
  if (chosen.isEmpty()) return std::nullopt;
  return s(chosen);
}

}  // namespace

frmOptions::frmOptions(ISettingsStore& settings, QWidget* owner, BrowseFn browse)
    : QDialog(owner), settings_(settings), browse_(browse ? std::move(browse) : BrowseFn(openFileDialog)) {
  setUpFixedDialog(this, "frmOptions", QStringLiteral("Options"), twips(7590), twips(5880), kDialogColour);

  tbsOptions_ = new QTabBar(this);
  tbsOptions_->setObjectName(QStringLiteral("tbsOptions"));
  for (const char* text : kTabTexts) tbsOptions_->addTab(QString::fromLatin1(text));
  tbsOptions_->setExpanding(false);
  tbsOptions_->setUsesScrollButtons(false);
  buildFrames();
  // A tab chosen by a click, by Left and Right on the strip or by Ctrl+Tab shows its page.
  followTabStrip(this, tbsOptions_, [this](int) {
    tbsOptions_Click();
    const int shown = visibleFrame();
    return shown > 0 ? static_cast<QWidget*>(fraOptions_[shown - 1]) : nullptr;
  });

  imgOK_ = new QPushButton(QStringLiteral("OK"), this);
  imgCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  imgApply_ = new QPushButton(QStringLiteral("Apply"), this);
  imgOK_->setObjectName(QStringLiteral("imgOK"));
  imgCancel_->setObjectName(QStringLiteral("imgCancel"));
  imgApply_->setObjectName(QStringLiteral("imgApply"));
  // Return in any field presses OK, as in every dialog; a Browse button with the focus takes
  // Return for itself while it has it.
  imgOK_->setDefault(true);
  // Runs after the buttons exist, since it places them as well.
  fitToTabStrip();
  // OK saves and closes, Apply saves and stays open, and Cancel closes without writing anything.
  connect(imgOK_, &QPushButton::clicked, this, [this] {
    SaveOptions();
    accept();
  });
  connect(imgApply_, &QPushButton::clicked, this, [this] { SaveOptions(); });
  connect(imgCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// The dialog keeps its designed width unless the whole strip of seven tabs needs more in the
// font it is shown with; then it widens so that every tab shows in full, with no scrolling.
void frmOptions::fitToTabStrip() {
  // The strip counts only while all seven tabs are present; once Form_Load has cut it to one tab,
  // the designed width or the current one decides.
  const int stripWidth = tbsOptions_->count() == 7 ? tbsOptions_->sizeHint().width() : 0;
  // Because width() is included, the dialog never shrinks once it has widened.
  const int dialogWidth = std::max({twips(7590), stripWidth + 16, width()});
  setFixedSize(dialogWidth, height());
  tbsOptions_->setGeometry(8, 8, dialogWidth - 16, std::max(26, tbsOptions_->sizeHint().height()));
  const int top = tbsOptions_->geometry().bottom() + 6;
  // The pages share one area, leaving 52 pixels at the bottom for the buttons.
  const QRect area(8, top, dialogWidth - 16, height() - top - 52);
  for (QGroupBox* frame : fraOptions_) frame->setGeometry(area);
  const int y = height() - 40;
  // The buttons stand 100 pixels apart from the right edge: in a dialog 520 wide, OK starts at
  // 212, Cancel at 312 and Apply at 412.
  imgOK_->setGeometry(dialogWidth - 3 * 100 - 8, y, 92, 30);
  imgCancel_->setGeometry(dialogWidth - 2 * 100 - 8, y, 92, 30);
  imgApply_->setGeometry(dialogWidth - 100 - 8, y, 92, 30);
}

void frmOptions::buildFrames() {
  for (int i = 0; i < 7; ++i) {
    fraOptions_[i] = new QGroupBox(QString::fromLatin1(kFrameCaptions[i]), this);
    fraOptions_[i]->setObjectName(QStringLiteral("fraOptions(%1)").arg(i));
    fraOptions_[i]->hide();
  }
  auto* user = new QFormLayout(fraOptions_[0]);
  user->setVerticalSpacing(2);
  for (int i = 0; i < 11; ++i) user->addRow(QString::fromLatin1(kUserLabels[i]), txtUser_[i] = textBox(fraOptions_[0], "txtUser", i));

  auto* net = new QGridLayout(fraOptions_[1]);
  for (int i = 0; i < 4; ++i) {
    // Each file takes two grid rows: its label spans both columns of row 2i, and the field and
    // Browse share row 2i + 1.
    net->addWidget(new QLabel(QString::fromLatin1(kNetcardLabels[i]), fraOptions_[1]), 2 * i, 0, 1, 2);
    net->addWidget(txtNetcardTests_[i] = textBox(fraOptions_[1], "txtNetcardTests", i), 2 * i + 1, 0);
    cmdBrowse_[i] = new QPushButton(QStringLiteral("Browse"), fraOptions_[1]);
    cmdBrowse_[i]->setObjectName(QStringLiteral("cmdBrowse(%1)").arg(i));
    net->addWidget(cmdBrowse_[i], 2 * i + 1, 1);
    connect(cmdBrowse_[i], &QPushButton::clicked, this, [this, i] { cmdBrowse_Click(i); });
  }

  auto* owner = new QFormLayout(fraOptions_[2]);
  owner->setVerticalSpacing(3);
  for (int i = 0; i < 10; ++i) owner->addRow(QString::fromLatin1(kOwnerLabels[i]), txtOwner_[i] = textBox(fraOptions_[2], "txtOwner", i));
  auto* computer = new QFormLayout(fraOptions_[3]);
  // Counting resumes at 10, so each txtOwner_ index keeps its kOwnerLabels text.
  for (int i = 10; i < 13; ++i)
    computer->addRow(QString::fromLatin1(kOwnerLabels[i]), txtOwner_[i] = textBox(fraOptions_[3], "txtOwner", i));

  auto* ratings = new QGridLayout(fraOptions_[4]);
  ratings->addWidget(new QLabel(QStringLiteral("Ratings table:"), fraOptions_[4]), 0, 0);
  for (int c = 0; c < 4; ++c) ratings->addWidget(new QLabel(QString::fromLatin1(kRatingColumns[c]), fraOptions_[4]), 1, c + 1);
  for (int r = 0; r < 5; ++r) {
    ratings->addWidget(new QLabel(QString::fromLatin1(kRatingRows[r]), fraOptions_[4]), r + 2, 0);
    for (int c = 0; c < 4; ++c) {
      // For example, r = 2 (Total Memory) and c = 1 (Average) give i = 9, with the default "256".
      const int i = 4 * r + c;
      txtRatings_[i] = textBox(fraOptions_[4], "txtRatings", i);
      txtRatings_[i]->setText(QString::fromLatin1(kRatingDefaults[i]));
      ratings->addWidget(txtRatings_[i], r + 2, c + 1);
    }
  }
  // Rows 0-6 hold the table; the stretch in row 7 keeps it at the top of the page.
  ratings->setRowStretch(7, 1);

  auto* report = new QGridLayout(fraOptions_[5]);
  report->setVerticalSpacing(1);
  for (int i = 0; i < 20; ++i) {
    chkSnapshot_[i] = new QCheckBox(QString::fromLatin1(kReportSections[i]), fraOptions_[5]);
    chkSnapshot_[i]->setObjectName(QStringLiteral("chkSnapshot(%1)").arg(i));
    chkSnapshot_[i]->setChecked(true);
    // Two columns of ten: section 13 goes to row 3 of column 1.
    report->addWidget(chkSnapshot_[i], i % 10, i / 10);
  }

  auto* interface = new QVBoxLayout(fraOptions_[6]);
  chkWizard_ = new QCheckBox(QStringLiteral("Show wizard at application startup"), fraOptions_[6]);
  chkWizard_->setObjectName(QStringLiteral("chkWizard"));
  interface->addWidget(chkWizard_);
  interface->addStretch();
}

void frmOptions::Form_Load() {
  ApplyFormFontAndCaptions(this);
  LoadGlobalSettings(settings_);
  LoadOptionsInControls();
  LoadSnapshotSettings(settings_);
  LoadSnapshotSettingsInControls();
  // Every page starts hidden, and exactly one is shown below.
  for (QGroupBox* frame : fraOptions_) frame->hide();
  // Start from the whole strip: an earlier opening may have cut it down. The strip is rebuilt
  // quietly; the page is chosen below.
  const QSignalBlocker quiet(tbsOptions_);
  while (tbsOptions_->count() > 0) tbsOptions_->removeTab(0);
  for (const char* text : kTabTexts) tbsOptions_->addTab(QString::fromLatin1(text));
  fitToTabStrip();   // the font was just applied
  // 0 or any number outside 1-7 keeps all seven tabs and opens on the first page.
  if (enabledTabs_ < 1 || enabledTabs_ > 7) {
    tbsOptions_->setCurrentIndex(0);
    fraOptions_[0]->show();
  } else {
    while (tbsOptions_->count() > enabledTabs_) tbsOptions_->removeTab(tbsOptions_->count() - 1);
    while (tbsOptions_->count() > 1) tbsOptions_->removeTab(0);
    fraOptions_[enabledTabs_ - 1]->show();
  }
  loaded_ = true;
}

void frmOptions::LoadOptionsInControls() {
  const GlobalSettingsRecord& g = GlobalSettings();
  const std::string* user[11] = {&g.UserName, &g.UserCompany, &g.UserAddress1, &g.UserAddress2,
                                 &g.UserCity, &g.UserState,   &g.UserZip,      &g.UserCountry,
                                 &g.UserPhone, &g.UserFax,    &g.UserEmail};
  for (int i = 0; i < 11; ++i) txtUser_[i]->setText(q(*user[i]));
  const std::string* net[4] = {&g.NetcardReadIn, &g.NetcardReadOut, &g.NetcardWriteIn, &g.NetcardWriteOut};
  for (int i = 0; i < 4; ++i) txtNetcardTests_[i]->setText(q(*net[i]));
  // The wizard runs at start unless the setting is "0" (an empty one runs it), and the box
  // says so: a plain OK on a first start must not switch the wizard off.
  chkWizard_->setChecked(g.StartupWizard != "0");
}

void frmOptions::LoadSnapshotSettingsInControls() {
  const GlobalSettingsRecord& g = GlobalSettings();
  // If the owner record gives fewer than kSnapOwnerFields fields, the ratings and report boxes
  // keep the values they already have.
  const std::vector<std::string> owner = splitSnapLeadingFields(g.SnapOwner, kSnapOwnerFields);
  for (size_t i = 0; i < owner.size(); ++i) txtOwner_[i]->setText(q(owner[i]));
  if (owner.size() < kSnapOwnerFields) return;
  const std::vector<std::string> ratings = splitSnapLeadingFields(g.SnapRating, kSnapRatingFields);
  // An empty stored rating shows as "0" instead of a blank field.
  for (size_t i = 0; i < ratings.size(); ++i) txtRatings_[i]->setText(ratings[i].empty() ? QStringLiteral("0") : q(ratings[i]));
  if (ratings.size() < kSnapRatingFields) return;
  const std::vector<bool> flags = splitSnapContent(g.SnapContent);
  for (size_t i = 0; i < kSnapContentFlags; ++i) chkSnapshot_[i]->setChecked(flags[i]);
}

void frmOptions::SaveOptions() {
  GlobalSettingsRecord& g = GlobalSettings();
  std::string* user[11] = {&g.UserName, &g.UserCompany, &g.UserAddress1, &g.UserAddress2, &g.UserCity, &g.UserState,
                           &g.UserZip,  &g.UserCountry, &g.UserPhone,    &g.UserFax,      &g.UserEmail};
  static const char* const userKeys[11] = {"UserName", "UserCompany", "UserAddress1", "UserAddress2",
                                           "UserCity", "UserState",   "UserZip",      "UserCountry",
                                           "UserPhone", "UserFax",    "UserEmail"};
  std::string* net[4] = {&g.NetcardReadIn, &g.NetcardReadOut, &g.NetcardWriteIn, &g.NetcardWriteOut};
  static const char* const netKeys[4] = {"NetcardReadIn", "NetcardReadOut", "NetcardWriteIn", "NetcardWriteOut"};
  // Address fields are stored as typed; network test paths are trimmed of blanks first.
  for (int i = 0; i < 11; ++i) *user[i] = s(txtUser_[i]->text());
  for (int i = 0; i < 4; ++i) *net[i] = trimBlanks(s(txtNetcardTests_[i]->text()));
  for (int i = 0; i < 11; ++i) settings_.SaveSetting("Settings", userKeys[i], *user[i]);
  for (int i = 0; i < 4; ++i) settings_.SaveSetting("Settings", netKeys[i], *net[i]);

  // Always written as "1" or "0", so a blank setting never survives a save.
  g.StartupWizard = chkWizard_->isChecked() ? "1" : "0";
  settings_.SaveSetting("Settings", "StartupWizard", g.StartupWizard);

  std::vector<std::string> owner, ratings;
  std::vector<bool> flags;
  // All 13 owner fields, 20 ratings and 20 section boxes are joined into the three snapshot
  // settings.
  for (QLineEdit* box : txtOwner_) owner.push_back(s(box->text()));
  for (QLineEdit* box : txtRatings_) ratings.push_back(s(box->text()));
  for (QCheckBox* box : chkSnapshot_) flags.push_back(box->isChecked());
  g.SnapOwner = joinSnapOwner(owner);
  settings_.SaveSetting("Settings", "SnapOwner", g.SnapOwner);
  g.SnapRating = joinSnapRating(ratings);
  settings_.SaveSetting("Settings", "SnapRating", g.SnapRating);
  g.SnapContent = joinSnapContent(flags);
  settings_.SaveSetting("Settings", "SnapContent", g.SnapContent);
}

void frmOptions::showOnlyFrame(int number) {
  for (QGroupBox* frame : fraOptions_) frame->hide();
  // A number outside 1-7 leaves every page hidden.
  if (number >= 1 && number <= 7) fraOptions_[number - 1]->show();
}

void frmOptions::tbsOptions_Click() {
  // With one tab left, its index is 0, so the page is taken from enabledTabs_ and not from the
  // strip.
  if (enabledTabs_ > 0) {
    showOnlyFrame(enabledTabs_);
    return;
  }
  // Index 0 shows page 1; an empty strip gives -1 and so hides every page.
  showOnlyFrame(tbsOptions_->currentIndex() + 1);
}

void frmOptions::selectTab(int index) {
  // The dialog is loaded first, so the strip holds its tabs before one is picked.
  if (!loaded_) Form_Load();
  // An index out of range changes nothing on the strip, but the page is still refreshed.
  if (index >= 0 && index < tbsOptions_->count()) tbsOptions_->setCurrentIndex(index);
  tbsOptions_Click();
}

int frmOptions::visibleFrame() const {
  // Only one page is shown at a time, so the first visible one is the answer.
  for (int i = 0; i < 7; ++i)
    if (!fraOptions_[i]->isHidden()) return i + 1;
  return 0;
}

void frmOptions::cmdBrowse_Click(int index) {
  const std::optional<std::string> chosen = browse_(this, s(txtNetcardTests_[index]->text()));
  // A cancel or an empty path leaves the field as it was.
  if (chosen && !chosen->empty()) txtNetcardTests_[index]->setText(q(*chosen));
}

void frmOptions::showEvent(QShowEvent* event) {
  // The controls are filled before the base class shows the window.
  if (!loaded_) Form_Load();
  QDialog::showEvent(event);
  // The keyboard starts in the first field of the page shown.
  if (const int shown = visibleFrame(); shown > 0) focusFirstField(fraOptions_[shown - 1]);
}

void frmOptions::done(int result) {
  // The next opening reloads from the store, dropping any edits that were not applied.
  loaded_ = false;
  QDialog::done(result);
}

}  // namespace hvx::desk
