// The drive and adapter pickers and the log viewer.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <fstream>

#include "desk/testrun/pickers/frm_log.h"
#include "desk/testrun/pickers/pickers.h"
#include "tests/desk_starters/starter_support.h"
#include "tests/desk_testrun/test_support.h"

namespace hvx::desk {
namespace {

TEST(Pickers, DrivePickerListsTheDrivesOfItsTypeAndAnswersTheLetter) {
  testing::FakeMachine machine;   // fixed C: and D:
  frmSelectDrive picker(&machine);
  picker.DriveType = kDriveFixed;
  picker.Form_Load();
  ASSERT_EQ(picker.cmbDrives()->count(), 2);
  EXPECT_EQ(picker.cmbDrives()->itemText(0), "C:\\");
  EXPECT_EQ(picker.cmbDrives()->currentIndex(), 0);
  picker.cmbDrives()->setCurrentIndex(1);
  picker.imgOK_Click();
  EXPECT_EQ(picker.DriveNo, 3);
  picker.imgCancel_Click();
  EXPECT_EQ(picker.DriveNo, -1);

  machine.drives.clear();   // no drive of the type: OK answers -1
  frmSelectDrive none(&machine);
  none.DriveType = kDriveCdRom;
  none.Form_Load();
  EXPECT_EQ(none.cmbDrives()->count(), 0);
  none.imgOK_Click();
  EXPECT_EQ(none.DriveNo, -1);
}

TEST(Pickers, AdapterPickerAnswersTheIndexInItsList) {
  frmSelectNetcard picker;
  EXPECT_EQ(picker.NetCardID, -1);
  picker.cmbNetcard()->addItems({"eth0", "wlan0"});
  picker.cmbNetcard()->setCurrentIndex(1);
  picker.imgOK_Click();
  EXPECT_EQ(picker.NetCardID, 1);
  picker.imgCancel_Click();
  EXPECT_EQ(picker.NetCardID, -1);
}

TEST(Pickers, LogViewerShowsTheFileLineByLineOrTheString) {
  const auto file = testing::scratchFolder("log_viewer") / "log.txt";
  std::ofstream(file, std::ios::binary) << "  a   OK\r\n\r\n      comment\nlast";
  frmLog viewer;
  viewer.LogFile = file.string();
  viewer.Form_Load();
  EXPECT_EQ(viewer.LogString, "  a   OK\r\n\r\n      comment\r\nlast\r\n");
  EXPECT_TRUE(viewer.txtLog()->isReadOnly());
  EXPECT_EQ(viewer.windowTitle(), "Log");

  frmLog missing;   // a file that is not there: an empty viewer, no message
  missing.LogFile = (file.parent_path() / "none.txt").string();
  missing.LogString = "ignored";
  missing.Form_Load();
  EXPECT_TRUE(missing.txtLog()->toPlainText().isEmpty());

  frmLog text;
  text.LogString = "session";
  text.Form_Load();
  EXPECT_EQ(text.txtLog()->toPlainText(), "session");
}

}  // namespace
}  // namespace hvx::desk
