/*
 * Runs a modal dialog that edits the socket run mode, port and server address held by a CRemote.
 * The constructor builds the widgets, wires the radio buttons and OK/Cancel, then calls Form_Load,
 * which copies the controller's values into the fields. UpdateModeControls then enables the
 * current mode's fields and checks its button. m_eSocketRunMode follows the chosen button, and
 * imgOK_Click validates and writes back only that mode's fields before accepting.
 */
#include "desk/remote/frm_run_mode.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "desk/remote/cremote.h"
#include "outside/remote/halvex_remote.h"
#include "platform/ui.h"

namespace hvx::desk::remote {
namespace {

// Trims before parsing, so " 8080 " gives 8080; text that is not an integer, such as "80a" or an
// empty box, fails the parse, and a number validPort rejects also gives nullopt.
std::optional<int32_t> portOf(const QLineEdit* box) {
  bool ok = false;
  const qlonglong value = box->text().trimmed().toLongLong(&ok);
  if (!ok || !hvx::remote::validPort(value)) return std::nullopt;
  return static_cast<int32_t>(value);
}

void warn(const std::string& text) {
  platform::ui().messageBox("", text, platform::MessageIcon::kExclamation, platform::MessageButtons::kOk);
}

}  // namespace

frmRunMode::frmRunMode(CRemote& remote, QWidget* owner) : QDialog(owner), remote_(remote) {
  setObjectName(QStringLiteral("frmRunMode"));
  setWindowTitle(QStringLiteral("Configure Run Mode"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setStyleSheet(QStringLiteral("QDialog { background: #ECE9D6; } QLineEdit { background: #EFF7FF; }"));
  auto* layout = new QVBoxLayout(this);
  optionServer_ = new QRadioButton(QStringLiteral("Run as server (listen for conections)"), this);
  layout->addWidget(optionServer_);
  auto* label1 = new QLabel(QStringLiteral("In this mode clients are connecting to this server."), this);
  label1->setObjectName(QStringLiteral("Label1"));
  layout->addWidget(label1);
  auto* serverForm = new QFormLayout();
  listeningPort_ = new QLineEdit(this);
  listeningPort_->setObjectName(QStringLiteral("textboxListeningPort"));
  serverForm->addRow(QStringLiteral("Listening port:"), listeningPort_);
  layout->addLayout(serverForm);
  optionClient_ = new QRadioButton(QStringLiteral("Run as client (initiate connections)"), this);
  layout->addWidget(optionClient_);
  auto* clientForm = new QFormLayout();
  serverAddress_ = new QLineEdit(this);
  serverAddress_->setObjectName(QStringLiteral("textboxServerAddress"));
  serverPort_ = new QLineEdit(this);
  serverPort_->setObjectName(QStringLiteral("textboxServerPort"));
  clientForm->addRow(QStringLiteral("Server address:"), serverAddress_);
  clientForm->addRow(QStringLiteral("Server port:"), serverPort_);
  layout->addLayout(clientForm);
  auto* buttons = new QHBoxLayout();
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("imgOK"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("imgCancel"));
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  optionServer_->setObjectName(QStringLiteral("optionServer"));
  optionClient_->setObjectName(QStringLiteral("optionClient"));
  // A mode chosen by a click, by the arrows between the two or by Space sets its fields.
  connect(optionServer_, &QRadioButton::toggled, this, [this](bool chosen) {
    if (chosen) optionServer_Click();
  });
  connect(optionClient_, &QRadioButton::toggled, this, [this](bool chosen) {
    if (chosen) optionClient_Click();
  });
  ok->setDefault(true);   // Return in a field presses OK
  connect(ok, &QPushButton::clicked, this, [this] { imgOK_Click(); });
  connect(cancel, &QPushButton::clicked, this, [this] { imgCancel_Click(); });
  // Runs after the toggled connections exist, so checking the current mode's button here also
  // passes through optionServer_Click or optionClient_Click.
  Form_Load();
}

void frmRunMode::Form_Load() {
  m_eSocketRunMode = remote_.SocketRunMode();
  // Both port boxes start from the one ServerPort value, and OK in either mode writes back that
  // same value.
  const QString port = QString::number(remote_.ServerPort());
  listeningPort_->setText(port);
  serverPort_->setText(port);
  serverAddress_->setText(QString::fromStdString(remote_.ServerAddress()));
  UpdateModeControls();
}

void frmRunMode::UpdateModeControls() {
  // With a mode other than kServerMode or kClientMode, every field stays enabled and neither
  // button is checked; OK then writes nothing and just closes the dialog.
  if (m_eSocketRunMode != kServerMode && m_eSocketRunMode != kClientMode) return;
  const bool server = m_eSocketRunMode == kServerMode;
  listeningPort_->setEnabled(server);
  serverAddress_->setEnabled(!server);
  serverPort_->setEnabled(!server);
  (server ? optionServer_ : optionClient_)->setChecked(true);
}

void frmRunMode::optionServer_Click() {
  // Checking a button inside UpdateModeControls emits toggled and calls back here with the same
  // mode; the second pass checks a button that is already checked, which emits nothing, so the
  // recursion stops after one round.
  m_eSocketRunMode = kServerMode;
  UpdateModeControls();
}

void frmRunMode::optionClient_Click() {
  m_eSocketRunMode = kClientMode;
  UpdateModeControls();
}

bool frmRunMode::imgOK_Click() {
  // Only the chosen mode's fields are read; the other mode's boxes may hold invalid text without
  // blocking OK.
  if (m_eSocketRunMode == kServerMode) {
    const auto port = portOf(listeningPort_);
    if (!port) {
      warn("The listening port must be a whole number from 1 to 65535.");
      return false;
    }
    // Reached only with a valid port, so a rejected entry leaves the controller's settings as they
    // were.
    remote_.SocketRunMode(kServerMode);
    remote_.ServerPort(*port);
  } else if (m_eSocketRunMode == kClientMode) {
    const auto port = portOf(serverPort_);
    const std::string address = serverAddress_->text().trimmed().toStdString();
    // The port is checked before the address, so with both wrong only the port warning shows.
    // Either failure keeps the dialog open and leaves remote_ unchanged, and mode, port and
    // address are stored only after both checks pass.
    if (!port) {
      warn("The server port must be a whole number from 1 to 65535.");
      return false;
    }
    if (!hvx::remote::validAddress(address)) {
      warn("The server address must be a host name or an IPv4 or IPv6 address.");
      return false;
    }
    remote_.SocketRunMode(kClientMode);
    remote_.ServerPort(*port);
    remote_.ServerAddress(address);
  }
  accept();
  return true;
}

void frmRunMode::imgCancel_Click() { reject(); }

}  // namespace hvx::desk::remote
