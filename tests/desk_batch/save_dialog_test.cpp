// Saving a kind of file by name alone: the save dialog adds the kind's extension to a bare name,
// so the batch window's Load, which lists batch files only, finds what Save as wrote; a name with
// the extension added is asked about like any other when a file by that name is there, the
// question opening on No, and refused when it is a folder.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/qt/save_file_dialog.h"
#include "tests/desk_batch/batch_window_fixture.h"
#include "tests/support/temp_folder.h"

namespace hvx::desk::testing {
namespace {

using platform::MessageResult;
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

// The next modal window (the file dialog shown again for another name, or a question the toolkit
// asks by itself) is closed by Escape, once it shows.
void cancelNextModal() {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    poll->stop();
    poll->deleteLater();
    dialog->reject();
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
// batch file's is asked about, the question opening on No: No, or Return, keeps that file, saves
// nothing and shows the dialog again; Yes saves over it.
TEST_F(BatchWindowSaveAs, AsksBeforeABareNameCompletesToAnExistingFile) {
  frmBatchFile& window = shownWithRealDialogs();
  const QString folder = QString::fromStdString(folder_.string());
  const std::string existing = folder_.string() + "/mybatch.bt";
  struct Case {
    const char* typed;
    bool asked;
    std::optional<MessageResult> answer;   // none: Return, the button the question opens on
    bool saved;
  } cases[] = {{"mybatch", true, MessageResult::kNo, false},
               {"mybatch", true, std::nullopt, false},
               {"mybatch", true, MessageResult::kYes, true},
               {"mybatch.bt", false, std::nullopt, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.answer ? "" : " Return"));
    hvx::testsupport::WriteFile(existing, "the user's notes");
    const size_t before = ui_.messageBoxes().size();
    if (c.answer) ui_.answerNext(*c.answer);
    // A kept file brings the dialog back for another name: the user cancels it then.
    answerFileDialog(folder, QString::fromUtf8(c.typed), 0, c.saved ? std::function<void()>() : cancelNextModal);
    window.imgSaveAs_Click();
    const std::string now = hvx::testsupport::ReadFile(existing);
    EXPECT_EQ(now != "the user's notes", c.saved) << now;
    ASSERT_EQ(ui_.messageBoxes().size(), before + (c.asked ? 1 : 0));
    if (c.asked) {
      EXPECT_EQ(ui_.messageBoxes().back().text, "mybatch.bt already exists.\nDo you want to replace it?");
      EXPECT_EQ(ui_.messageBoxes().back().opensOn, MessageResult::kNo);
    }
    EXPECT_FALSE(QFileInfo::exists(folder + "/mybatch"));
  }
}

// A bare name whose completed name is a folder is refused as a folder, never asked about as a
// file to replace (which then failed to save over a folder): the dialog comes back for another
// name, and nothing is written.
TEST_F(BatchWindowSaveAs, ABareNameCompletedToAFolderIsRefusedAsAFolder) {
  frmBatchFile& window = shownWithRealDialogs();
  const QString folder = QString::fromStdString(folder_.string());
  ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("dir.bt")));
  answerFileDialog(folder, QStringLiteral("dir"), 0, cancelNextModal);
  window.imgSaveAs_Click();
  EXPECT_EQ(boxes(), std::vector<std::string>{"Save batch test file: dir.bt is a folder.\nPlease choose another name."});
  EXPECT_TRUE(QDir(folder + "/dir.bt").isEmpty());
  EXPECT_FALSE(QFileInfo::exists(folder + "/dir"));
}

// The save dialog that asks before replacing a file (a page's Save As) asks about the name that
// will be written, with the extension of the kind chosen, and opens its question on No: Return
// or No keeps the user's file and shows the dialog again, Yes chooses it. A name free under the
// chosen kind's extension needs no question; a folder under the completed name is refused.
TEST(SaveFileDialog, AnExistingFileUnderTheNameWrittenIsAskedAboutAndAFolderRefused) {
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  platform::fakes::RecordingUi ui;
  const platform::fakes::ScopedUi installed(ui);
  hvx::testsupport::TempFolder temp;
  const QString folder = QString::fromStdString(temp.path());
  hvx::testsupport::WriteFile(temp.path() + "/page.htm", "the user's page");
  ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("dir.htm")));
  const std::vector<platform::qt::SaveFileKind> kinds = {{QStringLiteral("Web Archive (*.mht)"), QStringLiteral("mht")},
                                                         {QStringLiteral("Web Page (*.htm)"), QStringLiteral("htm")}};
  struct Case {
    const char* typed;
    int kind;
    std::optional<MessageResult> answer;   // none: Return, the button the box opens on
    const char* box;                       // the box shown, "" for none
    const char* chosen;                    // "" when nothing is chosen
  } cases[] = {
      {"page", 1, MessageResult::kYes, "page.htm already exists.\nDo you want to replace it?", "page.htm"},
      {"page", 1, MessageResult::kNo, "page.htm already exists.\nDo you want to replace it?", ""},
      {"page", 1, std::nullopt, "page.htm already exists.\nDo you want to replace it?", ""},
      {"page.htm", 0, std::nullopt, "page.htm already exists.\nDo you want to replace it?", ""},
      {"page", 0, std::nullopt, "", "page.mht"},
      {"dir", 1, std::nullopt, "dir.htm is a folder.\nPlease choose another name.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.kind));
    const size_t before = ui.messageBoxes().size();
    if (c.answer) ui.answerNext(*c.answer);
    const bool chosen = *c.chosen != '\0';
    answerFileDialog(folder, QString::fromUtf8(c.typed), c.kind, chosen ? std::function<void()>() : cancelNextModal);
    const platform::qt::SaveFileChoice choice = platform::qt::chooseSaveFile(nullptr, QStringLiteral("Save As"), folder, kinds);
    EXPECT_EQ(choice.path.isEmpty() ? std::string() : QFileInfo(choice.path).fileName().toStdString(), c.chosen);
    if (chosen) EXPECT_EQ(choice.kind, c.kind);
    if (*c.box == '\0') {
      EXPECT_EQ(ui.messageBoxes().size(), before);
    } else {
      ASSERT_EQ(ui.messageBoxes().size(), before + 1);
      EXPECT_EQ(ui.messageBoxes().back().text, c.box);
      EXPECT_EQ(ui.messageBoxes().back().title, "Save As");
      if (ui.messageBoxes().back().buttons == platform::MessageButtons::kYesNo)
        EXPECT_EQ(ui.messageBoxes().back().opensOn, MessageResult::kNo);
    }
    EXPECT_EQ(hvx::testsupport::ReadFile(temp.path() + "/page.htm"), "the user's page");
  }
}

}  // namespace
}  // namespace hvx::desk::testing
