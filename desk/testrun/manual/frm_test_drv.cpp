#include "desk/testrun/manual/frm_test_drv.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "desk/testrun/labelled_field.h"
#include "desk/testrun/manual/manual_checks.h"
#include "runtime/numeric.h"

using hvx::remote_codec::ITestBuilder;

namespace hvx::desk {
namespace {

// A box's value as sent: its leading number rounded half to even; 0 when it has none or the
// number does not fit 32 bits (a disabled box is sent as it stands).
int32_t sentValue(const QLineEdit* box) {
  const double rounded = roundHalfEven(Val(box->text().toStdString()));
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return 0;
  return static_cast<int32_t>(rounded);
}

// The test as a record of a test request for the tested computer: the drive record of the
// drive's kind (hard disk, CD/DVD, floppy), carrying the manual code, the drive, the number of
// comparisons as RndTests, the file size as FileInitSize and the track as TrackPercent. The
// tested computer's engine queues the manual test for a manual code in a drive record.
void addDriveRecord(ITestBuilder& request, IHardwareFacade* hardware, int32_t code, int32_t driveIndex,
                    int32_t fileSize, int32_t compars, int32_t track) {
  const auto listed = [&](int32_t type) {
    return hardware != nullptr && driveIndex >= 0 && driveIndex < 31 && (hardware->GetDrives(type) >> driveIndex & 1);
  };
  if (listed(kDriveCdRom))
    request.AddCDTest(0, code, driveIndex, compars, 0, fileSize, track);
  else if (listed(kDriveRemovable))
    request.AddFDDTest(0, code, driveIndex, compars, 0, fileSize, track);
  else
    request.AddHDDTest(0, code, driveIndex, compars, 0, fileSize, track);
}

}  // namespace

frmTestDRV::frmTestDRV(ManualWindowServices services, QWidget* parent)
    : ManualTestWindow(std::move(services), QStringLiteral("Drive Test"), parent) {
  setObjectName(QStringLiteral("frmTestDRV"));
  auto* layout = new QGridLayout(this);
  auto* functionLabel = new QLabel(QStringLiteral("Select function"), this);
  layout->addWidget(functionLabel, 0, 0);
  cboTestType_ = new QComboBox(this);
  labelField(functionLabel, cboTestType_);
  cboTestType_->setObjectName(QStringLiteral("cboTestType"));
  for (const std::string& name : DriveFunctions()) cboTestType_->addItem(QString::fromStdString(name));
  layout->addWidget(cboTestType_, 0, 1);
  auto* driveLabel = new QLabel(QStringLiteral("Select drive"), this);
  layout->addWidget(driveLabel, 1, 0);
  drvDrive_ = new QComboBox(this);
  labelField(driveLabel, drvDrive_);
  drvDrive_->setObjectName(QStringLiteral("drvDrive"));
  // Every drive of the computer, as "c:".
  int32_t mask = 0;
  if (IHardwareFacade* hardware = run_.services().hardware)
    for (int32_t type : {kDriveRemovable, kDriveFixed, kDriveCdRom}) mask |= hardware->GetDrives(type);
  for (int bit = 0; bit < 26; ++bit)
    if (mask & (1 << bit)) drvDrive_->addItem(QString(QChar('a' + bit)) + QStringLiteral(":"));
  const int current = drvDrive_->findText(QStringLiteral("c:"));
  drvDrive_->setCurrentIndex(current >= 0 ? current : 0);
  layout->addWidget(drvDrive_, 1, 1);
  txtFileLength_ = addBox(layout, 2, "txtFileLength", QStringLiteral("Input file size(octets)"), QStringLiteral("64000"));
  txtNoCompars_ = addBox(layout, 3, "txtNoCompars", QStringLiteral("Number of comparations(for random test only)"),
                         QStringLiteral("1"));
  txtTrack_ = addBox(layout, 4, "txtTrack", QStringLiteral("Input track"), QStringLiteral("1"));
  layout->addWidget(pictureButton("imgTestDRV", QStringLiteral("Start"), [this] { imgTestDRV_Click(); }), 5, 0);
  layout->addWidget(pictureButton("imgExit", QStringLiteral("Close"), [this] { imgExit_Click(); }), 5, 1);

  watchBox(txtFileLength_, [](const std::string& text) { return CheckDriveBox(DriveBox::kFileLength, text); });
  watchBox(txtNoCompars_, [](const std::string& text) { return CheckDriveBox(DriveBox::kNoCompars, text); });
  watchBox(txtTrack_, [](const std::string& text) { return CheckDriveBox(DriveBox::kTrack, text); });
  connect(cboTestType_, &QComboBox::currentIndexChanged, this, [this] { cboTestType_Click(); });
  cboTestType_->setCurrentIndex(0);
  cboTestType_Click();
}

void frmTestDRV::cboTestType_Click() {
  const int position = cboTestType_->currentIndex();
  txtFileLength_->setEnabled(position == 0 || position == 1);
  txtNoCompars_->setEnabled(position == 1);
  txtTrack_->setEnabled(position == 2);
}

void frmTestDRV::imgTestDRV_Click() {
  if (!checkAllBoxes()) return;
  const QString drive = drvDrive_->currentText();
  if (drive.isEmpty()) {
    ShowManualMessage("No drive selected.");
    return;
  }
  const int32_t driveIndex = drive.at(0).toLower().unicode() - 'a';
  const int32_t code = DriveFunctionCode(cboTestType_->currentIndex());
  const int32_t fileSize = sentValue(txtFileLength_), compars = sentValue(txtNoCompars_), track = sentValue(txtTrack_);
  run_.run(
      this, [&](hvxtest::CTestMain& engine) { engine.AddDriveManualTest(code, driveIndex, fileSize, compars, track); },
      "frmTestDRV", "imgTestDRV_Click",
      [&](ITestBuilder& request) {
        addDriveRecord(request, run_.services().hardware, code, driveIndex, fileSize, compars, track);
      });
}

}  // namespace hvx::desk
