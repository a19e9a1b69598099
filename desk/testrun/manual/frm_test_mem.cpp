/*
 * Builds the manual memory test window: three checked boxes (the memory percent, the byte and the
 * maximum errors to report), a label beside the last, and Start and Close buttons. Each box is
 * watched with a check that stores its parsed value in a member as soon as its text passes. Start
 * checks every box again and only then queues one memory test, through the run helper, with the
 * values the members hold.
 */
#include "desk/testrun/manual/frm_test_mem.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "desk/testrun/manual/manual_checks.h"

namespace hvx::desk {

frmTestMem::frmTestMem(ManualWindowServices services, QWidget* parent)
    : ManualTestWindow(std::move(services), QStringLiteral("Memory Test"), parent) {
  setObjectName(QStringLiteral("frmTestMem"));
  auto* layout = new QGridLayout(this);
  txtPercent_ = addBox(layout, 0, "txtPercent", QStringLiteral("Memory percent"), QStringLiteral("90"));
  txtByteTest_ = addBox(layout, 1, "txtByteTest", QStringLiteral("Byte test"), QStringLiteral("0"));
  txtMaxErrors_ = addBox(layout, 2, "txtMaxErrors", QStringLiteral("Max Error to report"), QStringLiteral("8"));
  auto* lblMaxErrors = new QLabel(QStringLiteral("MAX=8"), this);
  lblMaxErrors->setObjectName(QStringLiteral("lblMaxErrors"));
  layout->addWidget(lblMaxErrors, 2, 2);
  layout->addWidget(pictureButton("imgAlloc", QStringLiteral("Start"), [this] { imgAlloc_Click(); }), 3, 0);
  layout->addWidget(pictureButton("imgCancel", QStringLiteral("Close"), [this] { imgCancel_Click(); }), 3, 1);

  // A box's variable takes the value once its text has passed the check.
  auto boxCheck = [](MemoryBox which, int32_t* variable) {
    // The message is what watchBox gets; when the text fails, the variable keeps the last value
    // that passed.
    return [which, variable](const std::string& text) {
      const MemoryBoxCheck check = CheckMemoryBox(which, text);
      if (check.value) *variable = *check.value;
      return check.message;
    };
  };
  watchBox(txtPercent_, boxCheck(MemoryBox::kPercent, &percent_));
  watchBox(txtByteTest_, boxCheck(MemoryBox::kByteTest, &byte_));
  watchBox(txtMaxErrors_, boxCheck(MemoryBox::kMaxErrors, &maxErrors_));
}

void frmTestMem::imgAlloc_Click() {
  // Every box is checked again, the one still being edited too.
  if (!checkAllBoxes()) return;
  const int32_t percent = percent_, maxErrors = maxErrors_;
  // The engine takes the byte as 8 bits: the cast keeps only the low 8 bits of the checked value.
  const auto byte = static_cast<uint8_t>(byte_);
  run_.run(this, [&](hvxtest::CTestMain& engine) { engine.AddMemoryManualTest(percent, byte, maxErrors); },
           "frmTestMem", "imgAlloc_Click");
}

}  // namespace hvx::desk
