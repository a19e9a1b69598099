/*
 * Builds the twelve start-up wizard pages as fixed dialogs and shows them one at a time. Each
 * page's constructor lays out its own controls from its index (radio pairs on pages 1, 10 and 12,
 * batch buttons on page 9, address and port boxes on page 12), then buildButtons adds the bottom
 * row. Form_Load prepares each visit. The button handlers write WizardStep, WizardDirection and
 * WizardRemoteMode into wizardState() and close the dialog, which the caller reads afterwards.
 * WizardPages creates all twelve pages once, and they share its WizardContext by reference.
 */
#include "desk/tools/frm_wizard.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "desk/main/bas_tools.h"
#include "desk/main/global_settings.h"
#include "desk/main/startup.h"
#include "desk/testrun/batch/batch_test_file.h"
#include "desk/tools/frm_options.h"
#include "desk/tools/product.h"
#include "platform/paths.h"

#include "testlib/windows/keyboard_button.h"

namespace hvx::desk {
namespace {

struct PageSpec {
  const char* title;   // after "Wizard Step n - "; pages 1, 11 and 12 have fixed captions
  const char* text;
};

// Page i uses kPages[i - 1]. The empty titles of entries 0, 10 and 11 are never read, because
// wizardCaption returns fixed captions for pages 1, 11 and 12 before it looks at the table.
const PageSpec kPages[12] = {
    {"", "Are you using the software in local mode or remote mode?"},
    {"User Information",
     "User information will be used on the computer summary report. Press Yes if you want to fill this information "
     "in now."},
    {"Computer/Technician Informaion",
     "The Computer/Technician information will be used on the computer summary report. Press Yes if you want to "
     "fill this information in now."},
    {"Owner/Customer information",
     "The Owner/Customer information will be used on the computer summary report. Press Yes if you want to fill "
     "this information in now."},
    {"Source and destination files for netcards tests",
     "The source and destination files will be used for the netcards read and write tests. Press Yes if you want "
     "to fill this information in now."},
    {"Ratings Table",
     "The rating table helps you analyze the performance of your computer and its indvidual components. Press Yes "
     "if you want to fill this information in  now."},
    {"Report Options",
     "The report options determine the content of the computer summary report. Press Yes if you want to edit these "
     "options now."},
    {"Computer summary report", "If you want to display the computer summary information press Yes."},
    {"Batch testing", "Batch testing"},
    {"Wizard Options", "Do you  want to start the wizard next time?"},
    {"",
     "Please be aware that the communication between your PC and the system administrator might be blocked by "
     "Windows firewall or other firewall/router you might have. Please make sure the Windows firewall or other "
     "installed firewalls are disabled or allow the communication on the selected port.\n\n"
     "To open Windows Firewall, click Start, click Control Panel, and then double-click Windows Firewall.\n\n"
     "To turn Windows Firewall on or off you must be logged on as an administrator or a member of the "
     "Administrators group in order to complete this procedure. If your computer is connected to a network, "
     "network policy settings might also prevent you from completing this procedure.\n\n"
     "Windows Firewall is turned on by default for all network and Internet connections."},
    {"",
     "The following parameters must be provided to you by your system administrator. If you do not have these "
     "parameters, please contact your system administrator now."},
};

// Every wizard push button is made here, so each one is auto-default and goes through
// makeKeyboardButton with its own face text.
QPushButton* button(QWidget* parent, const char* name, const char* face) {
  auto* b = new QPushButton(QString::fromLatin1(face), parent);
  b->setObjectName(QString::fromLatin1(name));
  // The button the keyboard is on takes the default look from Next, as Return presses it; Next
  // has it back as soon as the keyboard leaves the buttons.
  b->setAutoDefault(true);
  hvxtest::windows::makeKeyboardButton(b, b->text());
  return b;
}

QRadioButton* radio(QWidget* parent, const char* name, const char* text) {
  auto* r = new QRadioButton(QString::fromLatin1(text), parent);
  r->setObjectName(QString::fromLatin1(name));
  return r;
}

// Used when the context supplies no chooseBatchFile. A cancelled dialog returns a null QString,
// which becomes "", and the caller treats that as doing nothing.
std::string chooseBatchFileDialog(QWidget* owner) {
  return QFileDialog::getOpenFileName(owner, QString(), QString(), QStringLiteral("Batch test files (*.bt)")).toStdString();
}

}  // namespace

// Falls back to the member noRemote_ when no link is set, so every caller gets a usable reference
// and never a null one.
IToolsRemoteLink& WizardContext::remote() { return links.remote != nullptr ? *links.remote : noRemote_; }

int wizardOptionsTab(int index) {
  // Indexed by page number 0-12. For example, page 3 gives tab 4 and page 5 gives tab 2; page 2's
  // entry 1 matches the EnabledTabs(1) that yes() uses. Any index outside 0-12 gives 0.
  static const int tabs[13] = {0, 0, 1, 4, 3, 2, 5, 6, 0, 0, 0, 0, 0};
  return index >= 0 && index <= 12 ? tabs[index] : 0;
}

// The step number comes from WizardStep, not from the index. For example, page 5 reached at step 4
// gets "Wizard Step 4 - Source and destination files for netcards tests". The fixed captions are
// tested before the range check.
std::string wizardCaption(int index, int16_t step) {
  if (index == 1) return "Wizard Step 1 ";
  if (index == 11) return "Wizard Step 2 - Warnings";
  if (index == 12) return "Wizard Step 3 - Connect to system administrator's computer";
  if (index < 1 || index > 12) return {};
  return "Wizard Step " + std::to_string(step) + " - " + kPages[index - 1].title;
}

frmWizardPage::frmWizardPage(int index, WizardContext& context, QWidget* owner)
    : QDialog(owner), index_(index), context_(context) {
  // Page 1 is named "frmWizard", page 12 "frmWizard13", and any other page "frmWizard" plus its
  // index, for example "frmWizard5".
  const QByteArray name = index == 1 ? QByteArray("frmWizard") : "frmWizard" + QByteArray::number(index == 12 ? 13 : index);
  setUpFixedDialog(this, name.constData(), QString(), twips(7380), twips(5100), kDialogColour);

  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("picLogo"));
  picture->setGeometry(8, 8, twips(2055), twips(3855));
  picture->setPixmap(wizardPanelPicture());

  // The text column starts 20 px right of the picture. With the 492 × 340 px page and the 137 px
  // picture, it is 157 px from the left edge and 325 px wide.
  const QRect textArea(twips(2055) + 20, 10, width() - twips(2055) - 30, 130);
  text_ = new QLabel(QString::fromLatin1(kPages[index - 1].text), this);
  text_->setObjectName(QStringLiteral("lblText"));
  text_->setWordWrap(true);
  text_->setGeometry(textArea);
  // Only pages 1-10 get the bold 9.75 pt font; the long texts of pages 11 and 12 keep the default
  // font.
  if (index <= 10) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(9.75);
    font.setBold(true);
    text_->setFont(font);
  }
  if ((index >= 2 && index <= 8) || index == 10) text_->setAlignment(Qt::AlignCenter);
  const int left = textArea.left();
  if (index == 1) {
    options_ = {radio(this, "cmbLocal", "Local Mode"), radio(this, "cmbRemote", "Remote mode")};
    options_[0]->move(left + 20, 150);
    options_[1]->move(left + 20, 176);
  } else if (index == 9) {
    // The heading stands above the three buttons, never under them.
    constexpr int kFirstButtonTop = 70;
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Shrinks the text to 70 - 8 - 10 = 52 px high, ending 8 px above the first button.
    text_->setGeometry(textArea.left(), textArea.top(), textArea.width(), kFirstButtonTop - 8 - textArea.top());
    imgQuick_ = button(this, "imgQuick", "Run quick batch file");
    imgFull_ = button(this, "imgFull", "Run full batch file");
    imgCustom_ = button(this, "imgCustom", "Run custom batch file");
    int y = kFirstButtonTop;
    // The buttons are 34 px high with 12 px between them, at y = 70, 116 and 162.
    for (QPushButton* b : {imgQuick_, imgFull_, imgCustom_}) {
      b->setGeometry(left + 10, y, textArea.width() - 20, 34);
      y += 46;
    }
    connect(imgQuick_, &QPushButton::clicked, this, [this] { runBatch("quick.bt", "Cannot find the Quick batch testing file"); });
    connect(imgFull_, &QPushButton::clicked, this, [this] { runBatch("full.bt", "Cannot find the Full batch testing file"); });
    connect(imgCustom_, &QPushButton::clicked, this, [this] {
      // The context's chooser, when set, replaces the file dialog. An empty result means the user
      // cancelled.
      const std::string file = context_.chooseBatchFile ? context_.chooseBatchFile(this) : chooseBatchFileDialog(this);
      if (file.empty()) return;
      if (context_.links.showBatchWindow) context_.links.showBatchWindow(this, file);
      else ShowPlainMessage("The batch window is not part of this build.");
    });
  } else if (index == 10) {
    options_ = {radio(this, "cmbStart(0)", "Yes"), radio(this, "cmbStart(1)", "No")};
    // Both options sit just left of the text column's centre, one above the other.
    options_[0]->move(left + textArea.width() / 2 - 30, 150);
    options_[1]->move(left + textArea.width() / 2 - 30, 176);
  } else if (index == 11) {
    // The long warning takes all the room down to the buttons along the bottom.
    text_->setGeometry(textArea.left(), 8, textArea.width(), height() - 42 - 8 - 8);
  } else if (index == 12) {
    text_->setGeometry(textArea.left(), 8, textArea.width(), 62);
    auto* question = new QLabel(QStringLiteral("Are you connecting to the system administrator's computer?"), this);
    question->setWordWrap(true);
    question->setGeometry(left, 72, textArea.width(), 34);
    options_ = {radio(this, "cmbAdminYes", "Yes"), radio(this, "cmbAdminNo", "No")};
    options_[0]->move(left + 20, 106);
    options_[1]->move(left + 100, 106);
    auto* addressLabel = new QLabel(QStringLiteral("Please enter the IP address of the system administrator's computer"), this);
    addressLabel->setWordWrap(true);
    addressLabel->setGeometry(left, 134, textArea.width(), 34);
    address_ = new QLineEdit(this);
    address_->setObjectName(QStringLiteral("textboxServerAddress"));
    address_->setGeometry(left, 170, 180, 22);
    auto* portLabel = new QLabel(QStringLiteral("Please enter the port used for communication"), this);
    portLabel->setGeometry(left, 198, textArea.width(), 20);
    port_ = new QLineEdit(this);
    port_->setObjectName(QStringLiteral("textboxServerPort"));
    port_->setGeometry(left, 220, 80, 22);
    for (QLineEdit* box : {address_, port_}) useFieldColour(box);
    // Radio buttons with one parent are exclusive, so checking No unchecks Yes and this handler
    // receives false, which disables both boxes.
    connect(options_[0], &QRadioButton::toggled, this, [this](bool yes) {
      address_->setEnabled(yes);
      port_->setEnabled(yes);
    });
  }
  // Runs last, after every page control exists.
  buildButtons();
}

frmWizardPage::~frmWizardPage() = default;

void frmWizardPage::buildButtons() {
  // The Yes button exists only on pages 2-8; on every other page imgEdit_ stays null.
  const bool hasYes = index_ >= 2 && index_ <= 8;
  imgBack_ = button(this, "imgBack", "Back");
  if (hasYes) imgEdit_ = button(this, "imgEdit", "Yes");
  imgNext_ = button(this, "imgNext", index_ == 10 ? "Finish" : "Next");
  imgCancel_ = button(this, "imgCancel", index_ == 1 ? "Close" : "Cancel");
  std::vector<QPushButton*> row{imgBack_};
  if (hasYes) row.push_back(imgEdit_);
  row.push_back(imgNext_);
  row.push_back(imgCancel_);
  // Right-aligns the row in 96 px steps with 88 px buttons. Four buttons start at 492 - 384 - 8 =
  // 100 px, three at 196 px.
  int x = width() - static_cast<int>(row.size()) * 96 - 8;
  for (QPushButton* b : row) {
    b->setGeometry(x, height() - 42, 88, 30);
    x += 96;
  }
  // Return moves on (Next, or Finish on the last page) wherever the keyboard is but on another
  // button, which Return presses instead.
  imgNext_->setDefault(true);
  connect(imgBack_, &QPushButton::clicked, this, [this] { back(); });
  connect(imgNext_, &QPushButton::clicked, this, [this] { next(); });
  connect(imgCancel_, &QPushButton::clicked, this, [this] { cancel(); });
  if (imgEdit_) connect(imgEdit_, &QPushButton::clicked, this, [this] { yes(); });
}

void frmWizardPage::Form_Load() {
  WizardState& state = wizardState();
  // Resets the direction, so a page closed other than by Back, Next or Cancel (for example by the
  // title-bar close box) leaves direction 0.
  state.WizardDirection = 0;
  setWindowTitle(QString::fromStdString(wizardCaption(index_, state.WizardStep)));
  switch (index_) {
    case 1:
      // Each visit to page 1 starts in local mode with Back disabled, whatever was chosen last
      // time.
      options_[0]->setChecked(true);
      state.WizardRemoteMode = false;
      imgBack_->setEnabled(false);
      break;
    case 3: case 4: case 5: case 6: case 7:
      // Replaces any Options dialog left from an earlier visit. yes() relies on this for pages
      // 3-7, which never create the dialog themselves.
      options_dialog_ = std::make_unique<frmOptions>(*context_.settings, this);
      options_dialog_->EnabledTabs(wizardOptionsTab(index_));
      break;
    case 10:
      options_[0]->setChecked(true);
      break;
    case 12:
      // Checking No fires toggled on Yes only if Yes was checked before, so the boxes are disabled
      // explicitly here. The boxes show the remote link's current port and address.
      options_[1]->setChecked(true);
      address_->setEnabled(false);
      port_->setEnabled(false);
      port_->setText(QString::number(context_.remote().ServerPort()));
      address_->setText(QString::fromStdString(context_.remote().ServerAddress()));
      // next() disables Next while page 12 tries to connect, so each visit enables it again here.
      imgNext_->setEnabled(true);
      break;
    default:
      break;
  }
  // Each visit starts with the keyboard on the chosen option, or else on Next (never on Back,
  // the first button in Tab order), so Return moves on.
  imgNext_->setDefault(true);
  QWidget* start = imgNext_;
  for (QRadioButton* option : options_)
    if (option != nullptr && option->isChecked()) start = option;
  start->setFocus(Qt::TabFocusReason);
}

// Direction 2 (Next) adds one to the step, and any other value subtracts one. For example, step 3
// becomes 4 on Next and 2 on Back. accept() then closes the modal page.
void frmWizardPage::common(int16_t direction) {
  WizardState& state = wizardState();
  state.WizardDirection = direction;
  state.WizardStep = static_cast<int16_t>(state.WizardStep + (direction == 2 ? 1 : -1));
  accept();
}

void frmWizardPage::back() { common(1); }

void frmWizardPage::cancel() {
  WizardState& state = wizardState();
  // Cancel always clears the step. Only page 10 marks its cancel with direction 3; other pages
  // keep the 0 set by Form_Load.
  state.WizardStep = 0;
  if (index_ == 10) state.WizardDirection = 3;
  reject();
}

void frmWizardPage::next() {
  WizardState& state = wizardState();
  if (index_ == 1) {
    // The choice is read only when leaving forward; Back leaves WizardRemoteMode as Form_Load set
    // it.
    state.WizardRemoteMode = options_[1]->isChecked();
  } else if (index_ == 10) {
    // Finish ends the wizard without common(), so the step becomes 0 and the direction stays 0.
    // The start choice goes both to GlobalSettings and to the store.
    state.WizardStep = 0;
    GlobalSettings().StartupWizard = options_[0]->isChecked() ? "1" : "0";
    context_.settings->SaveSetting("Settings", "StartupWizard", GlobalSettings().StartupWizard);
    accept();
    return;
  } else if (index_ == 12) {
    imgNext_->setEnabled(false);
    // Choosing No skips validation and connecting, and the page moves on.
    if (options_[0]->isChecked()) {
      bool whole = false;
      // toInt fails on empty, non-numeric or overflowing text, and trimming first lets " 8080 "
      // through as 8080.
      const int port = port_->text().trimmed().toInt(&whole);
      if (!whole || port < 1 || port > 65535) {
        // Nothing is tried with a port that is no port; the user corrects it on this page.
        std::string title;
        ShowWarning(title, "The port must be a whole number from 1 to 65535.");
        imgNext_->setEnabled(true);
        return;
      }
      // A failed connection is only reported; the page still moves forward through common(2).
      if (!ConnectToServer()) {
        std::string title;
        ShowWarning(title, "Could not connect to HalvexRemoteClient!");
      }
    }
  }
  common(2);
}

// Writes run mode 1, the port and the address to the link before StartRemote, and passes on
// StartRemote's result. next() has already checked the port.
bool frmWizardPage::ConnectToServer() {
  IToolsRemoteLink& remote = context_.remote();
  remote.SocketRunMode(1);
  remote.ServerPort(port_->text().trimmed().toInt());
  remote.ServerAddress(address_->text().toStdString());
  return remote.StartRemote();
}

void frmWizardPage::yes() {
  if (index_ == 2) {
    // Page 2 builds a fresh Options dialog with tab 1 on each Yes, while pages 3-7 reuse the one
    // Form_Load made.
    options_dialog_ = std::make_unique<frmOptions>(*context_.settings, this);
    options_dialog_->EnabledTabs(1);
  }
  if (index_ >= 2 && index_ <= 7) {
    // The dialog is loaded again before every modal show, so it reflects the current settings each
    // time.
    options_dialog_->Form_Load();
    context_.links.showModal(*options_dialog_);
    return;
  }
  if (index_ == 8) {
    if (context_.links.showSnapshotReport) context_.links.showSnapshotReport(this);
    else ShowPlainMessage("The computer summary report is not part of this build.");
  }
}

void frmWizardPage::runBatch(const char* fileName, const char* missingText) {
  // quick.bt and full.bt are looked up in the program folder.
  const std::string path = platform::joinPath(context_.programFolder, fileName);
  // Missing, or there but no batch file (a FIFO, a link to a device): said in words.
  if (auto problem = shippedBatchFileProblem(path, missingText)) {
    ShowPlainMessage(*problem);
    return;
  }
  if (context_.links.showBatchWindow) context_.links.showBatchWindow(this, path);
  else ShowPlainMessage("The batch window is not part of this build.");
}

// Each page keeps a reference to context_. Because context_ is declared before pages_, it outlives
// every page.
WizardPages::WizardPages(WizardContext context, QWidget* owner) : context_(std::move(context)) {
  for (int i = 1; i <= 12; ++i) pages_[i - 1] = std::make_unique<frmWizardPage>(i, context_, owner);
}

WizardPages::~WizardPages() = default;

frmWizardPage* WizardPages::page(int index) const {
  // Returns null for any index outside 1-12; pages are stored at index - 1.
  return index >= 1 && index <= 12 ? pages_[index - 1].get() : nullptr;
}

bool WizardPages::showPage(int index) {
  frmWizardPage* shown = page(index);
  if (shown == nullptr) return false;
  // Loads the page before each modal show, so every visit resets the state that Form_Load sets.
  shown->Form_Load();
  context_.links.showModal(*shown);
  return true;
}

}  // namespace hvx::desk
