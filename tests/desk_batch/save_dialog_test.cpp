// Saving a kind of file by name alone: the save dialog adds the kind's extension to a bare name,
// so the batch window's Load, which lists batch files only, finds what Save as wrote; a name with
// the extension added is asked about like any other when a file by that name is there.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/qt/save_file_dialog.h"
#include "tests/desk_batch/batch_window_fixture.h"
#include "tests/support/temp_folder.h"

namespace hvx::desk::testing {
namespace {

using platform::qt::withExtension;

TEST(SaveFileNames, ABareNameGetsTheKindsExtensionAndANameWithOneKeepsIt) {
  struct Case {
    const char* typed;
    const char* extension;
    const char* saved;
  } cases[] = {{"/t/mybatch", "bt", "/t/mybatch.bt"},         {"/t/mybatch.bt", "bt", "/t/mybatch.bt"},
               {"/t/my.batch", "bt", "/t/my.batch"},           {"/t/logs.d/run", "log", "/t/logs.d/run.log"},
               {"/t/page", "htm", "/t/page.htm"},              {"", "bt", ""},
               {"/t/folder/", "bt", "/t/folder/"}};
  for (const Case& c : cases)
    EXPECT_EQ(withExtension(QString::fromUtf8(c.typed), QString::fromUtf8(c.extension)).toStdString(), c.saved) << c.typed;
}

// Answers the next file dialog as a user does: in `folder`, with the kind at `kind` chosen, the
// name typed and Return pressed. `then` runs just before Return, to answer what it brings.
void answerFileDialog(const QString& folder, const QString& name, int kind = 0, std::function<void()> then = {}) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, folder, name, kind, then] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    poll->stop();
    poll->deleteLater();
    dialog->setDirectory(folder);
    if (kind > 0) {
      auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      types->setCurrentIndex(kind);
      emit types->activated(kind);
      emit types->textActivated(types->itemText(kind));
    }
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    field->setText(name);
    if (then) then();   // armed first: Return may open a question that waits for its answer
    QTest::keyClick(field, Qt::Key_Return);
  });
  poll->start(50);
}

// The file dialog, once it is the active modal window again, is cancelled.
void answerFileDialogByCancel() {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    poll->stop();
    poll->deleteLater();
    dialog->reject();
  });
  poll->start(50);
}

// The next message box gets `button`; its text is kept.
void answerMessageBox(QMessageBox::StandardButton button, QString* text, std::function<void()> after = {}) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, button, text, after] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    poll->stop();
    poll->deleteLater();
    *text = box->text();
    box->button(button)->click();
    if (after) after();
  });
  poll->start(50);
}

// The batch window as a user has it, its file dialogs the toolkit's own (not the desktop's).
class BatchWindowSaveAs : public BatchWindow {
 protected:
  frmBatchFile& shownWithRealDialogs() {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    frmBatchFile::Services s = services();
    s.selectFile = nullptr;
    window_ = std::make_unique<frmBatchFile>(s);
    window_->Form_Load();
    window_->show();
    return *window_;
  }

 private:
  std::unique_ptr<frmBatchFile> window_;
};

TEST_F(BatchWindowSaveAs, ABareNameWritesABatchFileThatLoadLists) {
  frmBatchFile& window = shownWithRealDialogs();
  const QString folder = QString::fromStdString(folder_.string());
  answerFileDialog(folder, QStringLiteral("mybatch"));
  window.imgSaveAs_Click();
  EXPECT_TRUE(QFileInfo::exists(folder + "/mybatch.bt"));
  EXPECT_FALSE(QFileInfo::exists(folder + "/mybatch"));
  EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.bt")}, QDir::Files).contains(QStringLiteral("mybatch.bt")))
      << "the Load dialog's filter lists it";
  EXPECT_TRUE(boxes().empty());
}

// Save as asks nothing about the name a user types whole, but a bare name completed to an existing
// batch file's is asked about: No keeps that file and saves nothing, Yes saves over it.
TEST_F(BatchWindowSaveAs, AsksBeforeABareNameCompletesToAnExistingFile) {
  frmBatchFile& window = shownWithRealDialogs();
  const QString folder = QString::fromStdString(folder_.string());
  const std::string existing = folder_.string() + "/mybatch.bt";
  struct Case {
    const char* typed;
    QMessageBox::StandardButton answer;   // NoButton: no question is expected
    bool saved;
  } cases[] = {{"mybatch", QMessageBox::No, false}, {"mybatch", QMessageBox::Yes, true}, {"mybatch.bt", QMessageBox::NoButton, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    hvx::testsupport::WriteFile(existing, "the user's notes");
    QString asked;
    answerFileDialog(folder, QString::fromUtf8(c.typed));
    if (c.answer != QMessageBox::NoButton) answerMessageBox(c.answer, &asked);
    window.imgSaveAs_Click();
    const std::string now = hvx::testsupport::ReadFile(existing);
    EXPECT_EQ(now != "the user's notes", c.saved) << now;
    if (c.answer != QMessageBox::NoButton) EXPECT_TRUE(asked.contains(QStringLiteral("mybatch.bt"))) << asked.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "/mybatch"));
  }
}

// A save that asks before replacing a file asks about the name with the extension added: No keeps
// the user's file, Yes chooses it; a name free under the chosen kind's extension needs no question.
TEST(SaveFileDialog, AnExistingFileUnderTheCompletedNameIsAskedAbout) {
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  hvx::testsupport::TempFolder temp;
  const QString folder = QString::fromStdString(temp.path());
  hvx::testsupport::WriteFile(temp.path() + "/page.htm", "the user's page");
  const std::vector<platform::qt::SaveFileKind> kinds = {{QStringLiteral("Web Archive (*.mht)"), QStringLiteral("mht")},
                                                         {QStringLiteral("Web Page (*.htm)"), QStringLiteral("htm")}};
  struct Case {
    int kind;
    QMessageBox::StandardButton answer;   // NoButton: no question is expected
    const char* chosen;                   // "" when nothing is chosen
  } cases[] = {{1, QMessageBox::Yes, "page.htm"}, {1, QMessageBox::No, ""}, {0, QMessageBox::NoButton, "page.mht"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + c.chosen);
    QString asked;
    answerFileDialog(folder, QStringLiteral("page"), c.kind, [&] {
      if (c.answer == QMessageBox::NoButton) return;
      // After No the dialog stays open for another name: the user cancels it then.
      answerMessageBox(c.answer, &asked, c.answer == QMessageBox::No ? answerFileDialogByCancel : std::function<void()>());
    });
    const platform::qt::SaveFileChoice choice = platform::qt::chooseSaveFile(nullptr, QStringLiteral("Save As"), folder, kinds);
    EXPECT_EQ(choice.path.isEmpty() ? std::string() : QFileInfo(choice.path).fileName().toStdString(), c.chosen);
    if (!choice.path.isEmpty()) EXPECT_EQ(choice.kind, c.kind);
    if (c.answer != QMessageBox::NoButton) EXPECT_TRUE(asked.contains(QStringLiteral("page.htm"))) << asked.toStdString();
    EXPECT_EQ(hvx::testsupport::ReadFile(temp.path() + "/page.htm"), "the user's page");
  }
}

}  // namespace
}  // namespace hvx::desk::testing
