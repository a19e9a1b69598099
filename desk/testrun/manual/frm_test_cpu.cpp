#include "desk/testrun/manual/frm_test_cpu.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <vector>

#include "desk/testrun/labelled_field.h"
#include "desk/testrun/manual/manual_checks.h"

namespace hvx::desk {
namespace {

// A list filled by a function: enabled, emptied, filled and its first entry current; a
// function without entries empties and disables it.
void fill(QListWidget* list, const std::vector<std::string>& entries) {
  list->clear();
  list->setEnabled(!entries.empty());
  for (const std::string& entry : entries) list->addItem(QString::fromStdString(entry));
  if (!entries.empty()) list->setCurrentRow(0);
}

}  // namespace

frmTestCPU::frmTestCPU(ManualWindowServices services, QWidget* parent)
    : ManualTestWindow(std::move(services), QStringLiteral("CPU Test"), parent) {
  setObjectName(QStringLiteral("frmTestCPU"));
  auto* layout = new QGridLayout(this);
  // Each list and box is named for a reader by its label.
  auto* functionsLabel = new QLabel(QStringLiteral("Functions :"), this);
  layout->addWidget(functionsLabel, 0, 0, 1, 2);
  cboFunctions_ = new QComboBox(this);
  labelField(functionsLabel, cboFunctions_);
  cboFunctions_->setObjectName(QStringLiteral("cboFunctions"));
  // The user may type a function's name, but what is typed never becomes an entry of the list:
  // the list holds the ten functions only.
  cboFunctions_->setEditable(true);
  cboFunctions_->setInsertPolicy(QComboBox::NoInsert);
  for (const CpuFunction& function : CpuFunctions()) cboFunctions_->addItem(QString::fromStdString(function.name));
  layout->addWidget(cboFunctions_, 1, 0, 1, 2);
  auto* value1Label = new QLabel(QStringLiteral("Value 1 :"), this);
  layout->addWidget(value1Label, 2, 0);
  txtValue1_ = new QLineEdit(this);
  labelField(value1Label, txtValue1_);
  txtValue1_->setObjectName(QStringLiteral("txtValue1"));
  layout->addWidget(txtValue1_, 2, 1);
  auto* value2Label = new QLabel(QStringLiteral("Value 2 :"), this);
  layout->addWidget(value2Label, 3, 0);
  txtValue2_ = new QLineEdit(this);
  labelField(value2Label, txtValue2_);
  txtValue2_->setObjectName(QStringLiteral("txtValue2"));
  layout->addWidget(txtValue2_, 3, 1);
  QToolButton* start = pictureButton("Image1", QStringLiteral("Start"), [this] { Image1_Click(); });
  QToolButton* close = pictureButton("imgExit", QStringLiteral("Close"), [this] { imgExit_Click(); });
  layout->addWidget(start, 4, 0, 1, 2);
  layout->addWidget(close, 5, 0, 1, 2);
  auto* registersLabel = new QLabel(QStringLiteral("Registers :"), this);
  layout->addWidget(registersLabel, 0, 2);
  lstRegisters_ = new QListWidget(this);
  labelField(registersLabel, lstRegisters_);
  lstRegisters_->setObjectName(QStringLiteral("lstRegisters"));
  lstRegisters_->setSelectionMode(QAbstractItemView::MultiSelection);   // a click toggles an entry
  layout->addWidget(lstRegisters_, 1, 2, 5, 1);
  auto* operationsLabel = new QLabel(QStringLiteral("Operations :"), this);
  layout->addWidget(operationsLabel, 0, 3);
  lstOperations_ = new QListWidget(this);
  labelField(operationsLabel, lstOperations_);
  lstOperations_->setObjectName(QStringLiteral("lstOperations"));
  lstOperations_->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(lstOperations_, 1, 3, 5, 1);
  // Tab follows the rows as they read and as the test is set up: the function, its registers
  // and operation, the values, then Start and Close.
  const std::vector<QWidget*> order{cboFunctions_, lstRegisters_, lstOperations_, txtValue1_, txtValue2_, start, close};
  for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

  connect(cboFunctions_, &QComboBox::currentIndexChanged, this, [this] { cboFunctions_Click(); });
  connect(lstOperations_, &QListWidget::currentRowChanged, this, [this] { lstOperations_Click(); });
  cboFunctions_->setCurrentIndex(0);
  cboFunctions_Click();
}

void frmTestCPU::cboFunctions_Click() {
  const std::string name = cboFunctions_->currentText().toStdString();
  for (const CpuFunction& function : CpuFunctions()) {
    if (function.name != name) continue;
    // The registers list is emptied for the functions without registers; MMX registers keep
    // Value 2 disabled with its text.
    fill(lstRegisters_, function.registers);
    lstRegisters_->clearSelection();
    fill(lstOperations_, function.operations);
    if (function.operations.empty()) {
      if (function.code != 0x40000) txtValue2_->clear();
      txtValue2_->setEnabled(false);
    } else {
      txtValue2_->setEnabled(true);
      lstOperations_Click();
    }
    return;
  }
}

void frmTestCPU::lstOperations_Click() {
  QListWidgetItem* item = lstOperations_->currentItem();
  if (item == nullptr) return;
  const bool one = IsOneValueOperation(item->text().toStdString());
  if (one) txtValue2_->clear();
  txtValue2_->setEnabled(!one);
}

void frmTestCPU::Image1_Click() {
  std::vector<int> registers;
  for (int row = 0; row < lstRegisters_->count(); ++row)
    if (lstRegisters_->item(row)->isSelected()) registers.push_back(row);
  QListWidgetItem* operation = lstOperations_->currentItem();
  const CpuCheck check =
      CheckCpuManualTest(cboFunctions_->currentText().toStdString(), operation ? operation->text().toStdString() : "",
                         lstOperations_->currentRow(), registers, txtValue1_->text().toStdString(),
                         txtValue2_->text().toStdString());
  if (!check.message.empty()) {
    ShowManualMessage(check.message);   // nothing queued, no test window: the window waits for a correction
    return;
  }
  const int32_t cores = run_.services().hardware ? run_.services().hardware->GetCoresCount() : 0;
  run_.run(
      this,
      [&](hvxtest::CTestMain& engine) {
        // A function text typed into the list queues nothing; the window runs an empty queue.
        if (!check.arguments) return;
        const CpuManualArguments& a = *check.arguments;
        engine.AddCPUManualTest(a.code, a.value1, a.value2, a.registerMask, a.operationMask, cores);
      },
      "frmTestCPU", "Image1_Click");
}

}  // namespace hvx::desk
