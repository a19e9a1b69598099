// The print dialog's question before a print to a PDF file replaces a file: asked once, through
// the program's message box, opening on No; a No or Return keeps the file and the dialog open;
// a folder is refused; the toolkit's own question never shows beside it.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "desk/pages/print_dialog.h"
#include "platform/fakes/recording_ui.h"
#include "tests/support/temp_folder.h"

namespace hvx::desk {
namespace {

using platform::MessageButtons;
using platform::MessageResult;

// Any other box that opens (the toolkit's own question) is counted and closed, so that it cannot
// hold the test.
class OtherBoxes {
 public:
  OtherBoxes() {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        ++shown_;
        box->reject();
      }
    });
    poll_.start(20);
  }
  int shown() const { return shown_; }

 private:
  QTimer poll_;
  int shown_ = 0;
};

struct Outcome {
  bool accepted = false;
  QString printerFile;
};

// Opens the dialog on `printer`, with `name` typed in its file field unless it is empty (the name
// the printer brought is kept then), presses Return, and closes the dialog by Escape if it is
// still open once the question is answered.
Outcome printTo(QPrinter& printer, const QString& name) {
  PrintDialog dialog(&printer);
  QTimer::singleShot(0, &dialog, [&dialog, name] {
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isEnabled()) << "the output is a PDF file";
    if (!name.isEmpty()) field->setText(name);
    QTest::keyClick(&dialog, Qt::Key_Return);
    if (dialog.isVisible()) QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  Outcome outcome;
  outcome.accepted = dialog.exec() == QDialog::Accepted;
  outcome.printerFile = printer.outputFileName();
  return outcome;
}

TEST(PrintDialogToFile, AnExistingFileIsAskedAboutOnceOpeningOnNo) {
  testsupport::TempFolder folder;
  const QString existing = QString::fromStdString(folder.path() + "/report.pdf");
  struct Case {
    const char* what;
    bool prefilled;                        // the printer brought the name, or the user typed it
    std::optional<MessageResult> answer;   // none: Return, the button the question opens on
    bool printed;
  } cases[] = {{"typed, No", false, MessageResult::kNo, false},
               {"typed, Return", false, std::nullopt, false},
               {"typed, Yes", false, MessageResult::kYes, true},
               {"brought, Return", true, std::nullopt, false},
               {"brought, Yes", true, MessageResult::kYes, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFile(existing.toStdString(), "the user's report");
    platform::fakes::RecordingUi ui;
    platform::fakes::ScopedUi installed(ui);
    if (c.answer) ui.answerNext(*c.answer);
    OtherBoxes others;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(c.prefilled ? existing : QString::fromStdString(folder.path() + "/other.pdf"));
    const Outcome outcome = printTo(printer, c.prefilled ? QString() : existing);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text, (existing + " already exists.\nDo you want to replace it?").toStdString());
    EXPECT_EQ(ui.messageBoxes()[0].buttons, MessageButtons::kYesNo);
    EXPECT_EQ(ui.messageBoxes()[0].opensOn, MessageResult::kNo);
    EXPECT_EQ(others.shown(), 0) << "the toolkit asked as well";
    EXPECT_EQ(outcome.accepted, c.printed);
    if (c.printed) {
      EXPECT_EQ(outcome.printerFile, existing);
    }
    EXPECT_EQ(testsupport::ReadFile(existing.toStdString()), "the user's report") << "the dialog writes nothing";
  }
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"report.pdf"});
}

// A folder under the name is refused, not asked about as a file to replace; a free name is taken
// without a question.
TEST(PrintDialogToFile, AFolderIsRefusedAndAFreeNameTaken) {
  testsupport::TempFolder folder;
  ASSERT_TRUE(QDir(QString::fromStdString(folder.path())).mkdir(QStringLiteral("reports.pdf")));
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi installed(ui);
  OtherBoxes others;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);

  const QString asFolder = QString::fromStdString(folder.path() + "/reports.pdf");
  EXPECT_FALSE(printTo(printer, asFolder).accepted);
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, (asFolder + " is a folder.\nPlease choose another name.").toStdString());
  EXPECT_EQ(ui.messageBoxes()[0].buttons, MessageButtons::kOk);

  const QString free = QString::fromStdString(folder.path() + "/new.pdf");
  const Outcome outcome = printTo(printer, free);
  EXPECT_TRUE(outcome.accepted);
  EXPECT_EQ(outcome.printerFile, free);
  EXPECT_EQ(ui.messageBoxes().size(), 1u) << "a free name is not asked about";
  EXPECT_EQ(others.shown(), 0);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"reports.pdf"}) << "the dialog makes no file";
}

}  // namespace
}  // namespace hvx::desk
