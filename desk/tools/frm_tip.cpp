#include "desk/tools/frm_tip.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "desk/main/bas_tools.h"
#include "desk/main/bas_tools_qt.h"
#include "desk/tools/product.h"
#include "platform/paths.h"

namespace hvx::desk {
namespace {
// Draws made by Next before it settles for the tip it has: with few tips another may not come.
constexpr int kNextAttempts = 64;

// What the labels show of a tip: its text as written, "&" included. The labels are plain text
// with no buddy, so an "&" is shown as it is and never marks an access key (doubling it, as a
// label with access keys would need, would show both).
QString shownText(const std::string& text) { return QString::fromStdString(text).trimmed(); }

}  // namespace

frmTip::frmTip(ISettingsStore& settings, TipReaderHolder& readers, const std::string& programFolder, QWidget* owner)
    : QDialog(owner), settings_(settings), readers_(readers), programFolder_(programFolder) {
  setUpFixedDialog(this, "frmTip", QStringLiteral("Tip"), twips(5850), twips(3405));

  lblTitle_ = new QLabel(this);
  lblTitle_->setObjectName(QStringLiteral("lblTitle"));
  lblTitle_->setGeometry(12, 10, width() - 24, 40);
  lblTitle_->setWordWrap(true);
  lblTitle_->setTextFormat(Qt::PlainText);
  lblText_ = new QLabel(this);
  lblText_->setObjectName(QStringLiteral("lblText"));
  lblText_->setGeometry(12, 52, width() - 24, height() - 100);
  lblText_->setWordWrap(true);
  lblText_->setTextFormat(Qt::PlainText);
  lblText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  chkStartTips_ = new QCheckBox(QStringLiteral("Show Tips at Start"), this);
  chkStartTips_->setObjectName(QStringLiteral("chkStartTips"));
  chkStartTips_->setGeometry(12, height() - 38, 160, 24);
  auto* next = new QPushButton(QStringLiteral("Next"), this);
  next->setObjectName(QStringLiteral("imgNext"));
  next->setGeometry(width() - 192, height() - 42, 84, 30);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("imgClose"));
  close->setGeometry(width() - 100, height() - 42, 84, 30);
  close->setDefault(true);   // Return closes, as Escape does; Next is a Tab away
  connect(next, &QPushButton::clicked, this, [this] { imgNext_Click(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

bool frmTip::Form_Load() {
  ApplyFormFontAndCaptions(this);
  QFont bold = lblTitle_->font();
  bold.setBold(true);
  lblTitle_->setFont(bold);
  chkStartTips_->setChecked(settings_.GetSetting("Settings", "StartupTips", "true") == "true");
  std::string error;
  if (!readers_.reader) {
    readers_.reader = std::make_unique<CTipFile>(readers_.seedFromClock);
    if (!readers_.reader->SetFileName(platform::joinPath(programFolder_, "tips.txt"), error)) {
      std::string title;
      ShowWarning(title, "Error opening tips file.Cannot open file " + programFolder_ + "/tips.txt" + ".");
      closeNow();
      return false;
    }
  }
  const std::unique_ptr<CTip> tip = readers_.reader->GetTip(error);
  if (!tip) {
    std::string title;
    ShowWarning(title, "Error reading tip.");
    closeNow();
    return false;
  }
  showTip(*tip);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  return true;
}

void frmTip::showTip(const CTip& tip) {
  lblTitle_->setText(shownText(tip.Title()));
  lblText_->setText(shownText(tip.Text()));
}

// Another tip than the one shown. With one tip or fewer (or no luck within the attempts) the
// shown tip stays: drawing until a different one comes would never end.
void frmTip::imgNext_Click() {
  const QString title = lblTitle_->text(), text = lblText_->text();
  const int attempts = readers_.reader && readers_.reader->count() > 1 ? kNextAttempts : 1;
  for (int i = 0; i < attempts; ++i) {
    std::string error;
    const std::unique_ptr<CTip> tip = readers_.reader ? readers_.reader->GetTip(error) : nullptr;
    if (!tip) {
      std::string warningTitle;
      ShowWarning(warningTitle, "Error reading tip.");
      closeNow();
      return;
    }
    const QString newTitle = shownText(tip->Title());
    const QString newText = shownText(tip->Text());
    if (newTitle != title || newText != text || i + 1 == attempts) {
      showTip(*tip);
      return;
    }
  }
}

void frmTip::closeNow() { done(QDialog::Rejected); }

void frmTip::done(int result) {
  settings_.SaveSetting("Settings", "StartupTips", chkStartTips_->isChecked() ? "true" : "false");
  QDialog::done(result);
}

}  // namespace hvx::desk
