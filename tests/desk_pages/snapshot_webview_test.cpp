// The snapshot window in a real web view, offscreen: the report of this machine (and of the
// fixture machines, each through its system root in a process of its own), Save as to a web
// archive and to HTML that open again without script errors, its failures, and printing to PDF.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPrinter>
#include <QSysInfo>
#include <QTimer>
#include <QProcess>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "desk/pages/commands/save_as.h"
#include "desk/pages/hardware_description.h"
#include "desk/pages/snapshot/frm_snapshot.h"
#include "desk/pages/web_page_view.h"
#include "platform/atomic_file.h"
#include "runtime/native_binding.h"
#include "tests/support/command.h"
#include "tests/support/node_watch.h"
#include "tests/support/temp_folder.h"
#include "tests/support/webview_support.h"

namespace hvx::desk {
namespace {

using hvx::testsupport::evaluate;
using hvx::testsupport::waitFor;

const std::string D = "\u00B7";
std::string dots(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += D;
  return s;
}

std::string readAll(const std::string& path) { return testsupport::ReadFile(path); }

// A FIFO watched for opens. A writer's open of a FIFO without a reader waits in the kernel and
// is reported only once it completes, so the watch holds a reader of its own: any open by
// anyone else then completes at once and is seen, and what was written is there to read.
class WatchedFifo {
 public:
  explicit WatchedFifo(const std::string& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) return;
    watch_.emplace(path);
    reader_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    watch_->events();   // the reader's own open
  }
  ~WatchedFifo() {
    if (reader_ >= 0) ::close(reader_);
  }
  bool ready() const { return reader_ >= 0 && watch_ && watch_->watching(); }
  // Whether anyone opened it since, or wrote to it.
  bool touched() {
    char byte;
    return (watch_->events() & IN_OPEN) != 0 || ::read(reader_, &byte, 1) > 0;
  }

 private:
  std::optional<testsupport::NodeWatch> watch_;
  int reader_ = -1;
};

using ScriptedDialogs = testsupport::ScriptedSaveDialogs;

// The names a save of a user's file must judge, in "place" below `folder`: a FIFO
// "pipe.<piped>" and the link "to-pipe.<piped>" to it, the link "nowhere.<saved>" that leads
// nowhere, and the link "mine.<saved>" to the user's file "kept/real.<saved>".
struct SavePlaces {
  SavePlaces(const std::string& folder, const std::string& piped, const std::string& saved, const std::string& users)
      : place(made(folder + "/place")), pipe((place / ("pipe." + piped)).string()), real(place / ("kept/real." + saved)) {
    std::filesystem::create_symlink("pipe." + piped, place / ("to-pipe." + piped));
    std::filesystem::create_symlink("kept/gone." + saved, place / ("nowhere." + saved));
    testsupport::WriteFile(real.string(), users);
    std::filesystem::create_symlink("kept/real." + saved, place / ("mine." + saved));
  }
  static std::filesystem::path made(const std::filesystem::path& place) {
    std::filesystem::create_directories(place / "kept");
    return place;
  }
  std::filesystem::path place;
  WatchedFifo pipe;
  std::filesystem::path real;
};

// A page that keeps what its scripts report as errors.
class RecordingPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;
  std::vector<std::string> errors;

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString&) override {
    // Pictures and style sheets the saved file cannot reach are no script errors.
    if (message.startsWith("Not allowed to load local resource") || message.startsWith("Failed to load resource"))
      return;
    if (level == ErrorMessageLevel) errors.push_back(message.toStdString() + " (line " + std::to_string(line) + ")");
  }
};

struct SnapshotWindow {
  testsupport::TempFolder folder{"hvx-snapshot"};
  HalvexDiscDescription description;
  ScriptedDialogs dialogs;
  std::vector<std::string> warnings;
  SnapshotSettingsText settings{D + "Ann Lee" + D + "Halvex & Co" + dots(12),
                                D + "500" + D + "600" + D + "700" + D + "1500" + D + "1000" + D + "2000" + D + "3000" +
                                    D + "4000" + D + "128" + D + "256" + D + "512" + D + "1024" + D + "30" + D + "60" +
                                    D + "120" + D + "250" + D + "8" + D + "32" + D + "64" + D + "256" + D,
                                "11111111111111111111"};
  std::unique_ptr<frmSnapShot> window;

  SnapshotWindow() {
    if (const char* bin = std::getenv("HVX_BIN_DIR"))
      NativeLibrary::overridePath("HalvexDisc", std::string(bin) + "/libHalvexDisc.so");
    frmSnapShot::Services services;
    services.pagesFolder = HVX_PAGES_DIR;
    services.description = &description;
    services.settings = [this] { return settings; };
    services.hardDiskDumpPath = folder.path() + "/XML_HDD.xml";
    services.tempPagePath = folder.path() + "/HalvexInfo.htm";
    services.dialogs = &dialogs;
    services.warn = [this](const std::string& text) { warnings.push_back(text); };
    window = std::make_unique<frmSnapShot>(services);
    window->resize(1100, 800);
  }
  ~SnapshotWindow() { NativeLibrary::clearOverrides(); }

  bool showReport() {
    window->show();
    return waitFor([&] {
      return window->builds() >= 1 &&
             evaluate(window->wbBrowser(), "document.querySelector('#divContent .report') ? 'yes' : 'no'") == "yes";
    });
  }
  std::string content() { return window->document()->getElementById("divContent").innerText(); }
  void shot(const char* name) {
    // Screenshots for a look by hand, when asked for: HVX_SHOT_DIR=/tmp/shots under a display.
    if (const char* dir = std::getenv("HVX_SHOT_DIR")) {
      waitFor([] { return false; }, 1500);
      window->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    }
  }
};

TEST(SnapshotWindow, ShowsTheReportOfThisMachine) {
  if (std::getenv("HVX_SYSROOT")) GTEST_SKIP() << "runs on the live machine";
  SnapshotWindow w;
  ASSERT_TRUE(w.showReport());
  EXPECT_TRUE(w.warnings.empty()) << w.warnings.front();
  EXPECT_EQ(w.window->windowTitle(), "SnapShot information");
  EXPECT_EQ(evaluate(w.window->wbBrowser(), "document.getElementById('tdTitleText').innerText"), "Snapshot Information");
  EXPECT_EQ(w.window->document()->getElementById("tdTitleImage").innerHTML(), "<img src=\"../images/24snap.ico\">");
  const std::string text = w.content();
  EXPECT_NE(text.find("Ann Lee"), std::string::npos);
  EXPECT_NE(text.find("Halvex & Co"), std::string::npos);
  // The computer's name, as the system gives it.
  const std::string name = QSysInfo::machineHostName().toStdString();
  EXPECT_NE(text.find(name), std::string::npos) << name;
  EXPECT_TRUE(w.window->hdPrint().valid());
  // The report takes the keyboard on its heading, so a reader speaks its name when it opens.
  EXPECT_TRUE(waitFor([&] { return evaluate(w.window->wbBrowser(), "document.activeElement.id") == "tdTitleText"; }));
  EXPECT_TRUE(w.window->wbBrowser().hasFocus());
  // The hard-disk dump of this build.
  EXPECT_NE(readAll(w.folder.path() + "/XML_HDD.xml").find("<HARDDISKS"), std::string::npos);
  w.shot("snapshot-window");
}

// A link that leads nowhere under the dump's name holds nothing up: the window shows the
// report, not its placeholder, says once that the link was replaced, and makes nothing where
// the link pointed.
TEST(SnapshotWindow, ALinkUnderTheDumpsNameIsReplacedAndTheReportShown) {
  if (std::getenv("HVX_SYSROOT")) GTEST_SKIP() << "runs on the live machine";
  SnapshotWindow w;
  const std::string dump = w.folder.path() + "/XML_HDD.xml";
  std::filesystem::create_symlink("elsewhere/XML_HDD.xml", dump);
  ASSERT_TRUE(w.showReport()) << w.content();
  EXPECT_EQ(w.content().find("Reading the hardware description"), std::string::npos);
  ASSERT_EQ(w.warnings.size(), 1u);
  EXPECT_EQ(w.warnings[0].rfind(dump + " was a link.", 0), 0u) << w.warnings[0];
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dump)));
  EXPECT_NE(readAll(dump).find("<HARDDISKS"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(w.folder.path() + "/elsewhere"));
}

// Run in a child process by FixtureMachines: the report of the machine under HVX_SYSROOT holds
// what its expected description says.
TEST(SnapshotWindow, ShowsTheMachineOfTheSystemRoot) {
  const char* root = std::getenv("HVX_SYSROOT");
  const char* expectedModel = std::getenv("HVX_EXPECT_TEXT");
  if (!root || !expectedModel) GTEST_SKIP() << "run by FixtureMachines with a system root";
  SnapshotWindow w;
  ASSERT_TRUE(w.showReport());
  EXPECT_TRUE(w.warnings.empty()) << w.warnings.front();
  EXPECT_NE(w.content().find(expectedModel), std::string::npos) << expectedModel;
  // Saved as HTML, it opens again on its own without script errors.
  w.dialogs.target = ISaveAsDialogs::Target{w.folder.path() + "/machine.htm", false};
  w.window->imgSave_Click();
  EXPECT_TRUE(w.dialogs.warnings.empty()) << w.dialogs.warnings.front();
  EXPECT_NE(readAll(w.folder.path() + "/machine.htm").find(expectedModel), std::string::npos);
  w.shot("snapshot-fixture");
}

std::string firstText(const std::string& xmlPath, const std::string& element) {
  const std::string text = readAll(xmlPath);
  const size_t open = text.find("<" + element + ">");
  if (open == std::string::npos) return "";
  const size_t from = open + element.size() + 2;
  return text.substr(from, text.find('<', from) - from);
}

TEST(SnapshotWindow, FixtureMachines) {
  if (std::getenv("HVX_SYSROOT")) GTEST_SKIP() << "the parent run only";
  const std::string fixtures = std::string(std::getenv("HVX_TEST_FIXTURES")) + "/hwdesc";
  int machines = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
    if (!std::filesystem::is_directory(entry.path() / "root")) continue;
    // A disk model from the machine's expected description (an independent check of the
    // same root), else its computer name.
    std::string expected = firstText((entry.path() / "expected/3-harddisks.xml").string(), "MODELNO");
    if (expected.empty()) expected = firstText((entry.path() / "expected/14-systeminformation.xml").string(), "COMPUTERNAME");
    if (expected.empty()) continue;
    ++machines;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HVX_SYSROOT", QString::fromStdString((entry.path() / "root").string()));
    env.insert("HVX_EXPECT_TEXT", QString::fromStdString(expected));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SnapshotWindow.ShowsTheMachineOfTheSystemRoot")});
    ASSERT_TRUE(child.waitForFinished(180000)) << entry.path();
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << entry.path() << "\n" << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << entry.path() << "\n" << output.toStdString();
  }
  EXPECT_GT(machines, 0);
}

TEST(SnapshotWindow, SaveAsWritesAWebArchiveAndAPageThatReopenWithoutScriptErrors) {
  if (std::getenv("HVX_SYSROOT")) GTEST_SKIP() << "runs on the live machine";
  SnapshotWindow w;
  ASSERT_TRUE(w.showReport());
  // The name's extension decides the format, whichever type the dialog still has selected.
  struct Case {
    const char* file;
    bool archiveChosen;
    bool archive;   // what is written
  } cases[] = {{"report.mht", true, true},     {"report.htm", false, false}, {"snapshot.htm", true, false},
               {"report.HTML", true, false},   {"report.mhtml", false, true}};
  for (const Case& c : cases) {
    const std::string path = w.folder.path() + "/" + c.file;
    w.dialogs.target = ISaveAsDialogs::Target{path, c.archiveChosen};
    w.window->imgSave_Click();
    EXPECT_TRUE(w.dialogs.warnings.empty()) << w.dialogs.warnings.front();
    EXPECT_EQ(w.dialogs.advice.back(), kSaveAdvice);
    EXPECT_FALSE(std::filesystem::exists(w.folder.path() + "/HalvexInfo.htm")) << "the temporary page is left";
    const std::string saved = readAll(path);
    ASSERT_FALSE(saved.empty()) << c.file;
    if (c.archive) {
      EXPECT_NE(saved.find("MIME-Version"), std::string::npos) << c.file;
    } else {
      // The page alone: HTML from its first byte, no archive headers a browser would show as text.
      EXPECT_EQ(saved.rfind("<", 0), 0u) << c.file << ": " << saved.substr(0, 80);
      EXPECT_EQ(saved.find("MIME-Version"), std::string::npos) << c.file;
    }

    EXPECT_NE(saved.find("Ann Lee"), std::string::npos) << c.file;

    QWebEngineView view;
    auto* page = new RecordingPage(&view);
    view.setPage(page);
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    view.load(QUrl::fromLocalFile(QString::fromStdString(path)));
    ASSERT_TRUE(waitFor([&] { return loaded; })) << c.file;
    EXPECT_EQ(view.title(), "Snapshot Information") << c.file;
    EXPECT_TRUE(page->errors.empty()) << c.file << ": " << page->errors.front();
    if (c.archive) continue;   // an archive opens with its scripts switched off
    QString body;
    bool done = false;
    page->runJavaScript("typeof SwitchB + ' ' + document.body.innerText", [&](const QVariant& v) {
      body = v.toString();
      done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(body.startsWith("function ")) << c.file << ": the page's script did not run";
    EXPECT_TRUE(body.contains("Ann Lee")) << c.file;
  }
}

TEST(SaveAsFormat, TheExtensionDecidesOtherNamesFollowTheChosenType) {
  struct Case {
    const char* path;
    bool archiveChosen;
    bool archive;
  };
  for (const Case& c : {Case{"/tmp/a.htm", true, false}, Case{"/tmp/a.html", true, false},
                        Case{"/tmp/a.HTM", true, false}, Case{"/tmp/a.mht", false, true},
                        Case{"/tmp/a.MHTML", false, true}, Case{"/tmp/report", true, true},
                        Case{"/tmp/report", false, false}, Case{"/tmp/a.htm.txt", false, false},
                        Case{"/tmp/a.htm.txt", true, true}, Case{"/tmp/dir.mht/report", false, false}})
    EXPECT_EQ(savesAsWebArchive(c.path, c.archiveChosen), c.archive) << c.path << " " << c.archiveChosen;
}

TEST(SnapshotWindow, SaveAsSaysWhyItCannotWrite) {
  if (std::getenv("HVX_SYSROOT")) GTEST_SKIP() << "runs on the live machine";
  SnapshotWindow w;
  ASSERT_TRUE(w.showReport());
  const std::string missing = w.folder.path() + "/no such folder";
  w.dialogs.target = ISaveAsDialogs::Target{missing + "/report.mht", true};
  w.window->imgSave_Click();
  ASSERT_EQ(w.dialogs.warnings.size(), 1u);
  EXPECT_NE(w.dialogs.warnings[0].find("does not exist"), std::string::npos) << w.dialogs.warnings[0];
  EXPECT_FALSE(std::filesystem::exists(missing)) << "a folder was made behind the user's back";
  // A place nobody can write, root included.
  w.dialogs.warnings.clear();
  w.dialogs.target = ISaveAsDialogs::Target{"/proc/halvex-report.mht", true};
  w.window->imgSave_Click();
  ASSERT_EQ(w.dialogs.warnings.size(), 1u);
  EXPECT_NE(w.dialogs.warnings[0].find("/proc/halvex-report.mht"), std::string::npos) << w.dialogs.warnings[0];
  EXPECT_FALSE(std::filesystem::exists(w.folder.path() + "/HalvexInfo.htm"));
  // A cancelled dialog is silent.
  w.dialogs.warnings.clear();
  w.dialogs.target.reset();
  w.window->imgSave_Click();
  EXPECT_TRUE(w.dialogs.warnings.empty());
  // No document at all.
  StandAloneSaver saver(HVX_PAGES_DIR, w.folder.path() + "/HalvexInfo.htm", nullptr);
  EXPECT_FALSE(saver.SaveAs(nullptr, w.dialogs));
  EXPECT_EQ(w.dialogs.warnings, (std::vector<std::string>{kCannotRetrieveDocument}));
}

// Save and Save as judge the chosen name by the rule of every save of a user's file, before the
// web view does anything: a FIFO, a link to one, a link that leads nowhere and a folder are
// refused with the very words of that rule, nothing is made and the FIFO is never opened. A
// link to the user's file writes that file and stays; the view's own output folder goes.
TEST(SnapshotWindow, SaveJudgesTheNameLikeEverySaveAndTheViewNeverWritesThere) {
  if (std::getenv("HVX_SYSROOT")) GTEST_SKIP() << "runs on the live machine";
  namespace fs = std::filesystem;
  SnapshotWindow w;
  SavePlaces places(w.folder.path(), "mht", "htm", "the user's old page");
  const fs::path& place = places.place;
  WatchedFifo& pipe = places.pipe;
  ASSERT_TRUE(pipe.ready());
  fs::create_directories(place / "a folder.mht");
  ASSERT_EQ(::chmod(places.real.c_str(), 0640), 0);
  ASSERT_TRUE(w.showReport());

  for (const char* name : {"pipe.mht", "to-pipe.mht", "nowhere.htm", "a folder.mht"}) {
    SCOPED_TRACE(name);
    const std::string path = (place / name).string();
    w.dialogs.warnings.clear();
    w.dialogs.target = ISaveAsDialogs::Target{path, true};
    w.window->imgSave_Click();
    // The same words as every other save of a user's file says for that name.
    std::string rule;
    EXPECT_FALSE(platform::writeFileAtomically(path, "", &rule));
    EXPECT_EQ(w.dialogs.warnings, std::vector<std::string>{rule});
  }
  EXPECT_FALSE(pipe.touched()) << "the FIFO was opened";
  EXPECT_FALSE(fs::exists(place / "kept/gone.htm")) << "a file was made where the dangling link points";
  EXPECT_TRUE(fs::is_symlink(place / "to-pipe.mht"));
  EXPECT_TRUE(fs::is_symlink(place / "nowhere.htm"));

  w.dialogs.warnings.clear();
  w.dialogs.target = ISaveAsDialogs::Target{(place / "mine.htm").string(), false};
  w.window->imgSave_Click();
  EXPECT_TRUE(w.dialogs.warnings.empty()) << w.dialogs.warnings.front();
  EXPECT_TRUE(fs::is_symlink(place / "mine.htm"));
  const std::string saved = readAll((place / "kept/real.htm").string());
  EXPECT_NE(saved.find("Ann Lee"), std::string::npos) << saved.substr(0, 200);
  EXPECT_EQ(fs::status(place / "kept/real.htm").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(place / "kept"), fs::directory_iterator()), 1)
      << "something is left beside the file written";
  // Beside the temporary page nothing of the view's output is left.
  for (const auto& entry : fs::directory_iterator(w.folder.path())) {
    EXPECT_NE(entry.path().filename().string().rfind("HalvexSave-", 0), 0u) << entry.path();
  }
}

// Printed over an existing file (the dialog asked first), the file keeps its group and mode.
TEST(SnapshotWindow, PrintsToAPdfWhoseFirstPageHoldsTheTitle) {
  if (std::getenv("HVX_SYSROOT")) GTEST_SKIP() << "runs on the live machine";
  if (testsupport::requireTool("pdftotext", "poppler-utils").empty()) return;
  SnapshotWindow w;
  ASSERT_TRUE(w.showReport());
  const std::string pdf = w.folder.path() + "/report.pdf";
  testsupport::WriteFile(pdf, "the old report");
  const gid_t group = getegid() == 0 ? 100 : getegid();   // root may give it another group
  ASSERT_EQ(chown(pdf.c_str(), static_cast<uid_t>(-1), group), 0);
  ASSERT_EQ(chmod(pdf.c_str(), 0640), 0);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  std::optional<bool> printed;
  std::string error;
  w.window->wbBrowser().printOn(&printer, [&](bool ok, const std::string& why) {
    printed = ok;
    error = why;
  });
  ASSERT_TRUE(waitFor([&] { return printed.has_value(); }, 60000));
  EXPECT_TRUE(*printed) << error;
  struct stat after {};
  ASSERT_EQ(stat(pdf.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_gid, group);
  const std::string text = w.folder.path() + "/page1.txt";
  ASSERT_EQ(std::system(("pdftotext -f 1 -l 1 '" + pdf + "' '" + text + "'").c_str()), 0);
  EXPECT_NE(readAll(text).find("Snapshot Information"), std::string::npos) << readAll(text).substr(0, 300);
  if (const char* dir = std::getenv("HVX_SHOT_DIR"))
    std::filesystem::copy_file(pdf, std::string(dir) + "/snapshot.pdf", std::filesystem::copy_options::overwrite_existing);
}

// A PDF file is a file the user names: printed under a link to a FIFO or a link that leads
// nowhere, the print is refused with the words of every save, nothing is made and the FIFO is
// never opened; under a link to the user's file, that file gets the PDF and the link stays.
TEST(SnapshotWindow, PrintToAPdfFileIsJudgedLikeEverySave) {
  if (std::getenv("HVX_SYSROOT")) GTEST_SKIP() << "runs on the live machine";
  namespace fs = std::filesystem;
  SnapshotWindow w;
  SavePlaces places(w.folder.path(), "pdf", "pdf", "old");
  const fs::path& place = places.place;
  WatchedFifo& pipe = places.pipe;
  ASSERT_TRUE(pipe.ready());
  ASSERT_TRUE(w.showReport());

  const auto print = [&](const fs::path& path) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path.string()));
    std::optional<std::pair<bool, std::string>> outcome;
    w.window->wbBrowser().printOn(&printer, [&](bool ok, const std::string& error) { outcome.emplace(ok, error); });
    EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }, 60000));
    return outcome.value_or(std::make_pair(false, std::string("no outcome")));
  };
  for (const char* name : {"to-pipe.pdf", "nowhere.pdf"}) {
    SCOPED_TRACE(name);
    const auto [ok, error] = print(place / name);
    EXPECT_FALSE(ok);
    std::string rule;
    EXPECT_FALSE(platform::writeFileAtomically((place / name).string(), "", &rule));
    EXPECT_EQ(error, rule);
  }
  EXPECT_FALSE(pipe.touched()) << "the FIFO was opened";
  EXPECT_FALSE(fs::exists(place / "kept/gone.pdf"));
  const auto [ok, error] = print(place / "mine.pdf");
  EXPECT_TRUE(ok) << error;
  EXPECT_TRUE(fs::is_symlink(place / "mine.pdf"));
  EXPECT_EQ(readAll((place / "kept/real.pdf").string()).rfind("%PDF", 0), 0u);
}

// A name that was free when the print or the save judged it takes no file that another program
// makes there while the page is rendered: that file keeps its bytes, nothing is left beside it,
// and the user is told.
TEST(SnapshotWindow, AFileMadeUnderTheNameWhileThePageIsRenderedIsKept) {
  if (std::getenv("HVX_SYSROOT")) GTEST_SKIP() << "runs on the live machine";
  static const std::string kOthers = "the other program's file";
  const std::string kKept =
      "another program made a file under that name meanwhile; it was kept and nothing was written";
  SnapshotWindow w;
  const std::string place = w.folder.path() + "/place";
  std::filesystem::create_directories(place);
  ASSERT_TRUE(w.showReport());

  // Printed to a PDF file: judged as the print starts, written once the engine hands the PDF over.
  const std::string pdf = place + "/report.pdf";
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  std::optional<std::pair<bool, std::string>> printed;
  w.window->wbBrowser().printOn(&printer, [&](bool ok, const std::string& error) { printed.emplace(ok, error); });
  ASSERT_FALSE(printed.has_value()) << "the PDF is rendered later";
  testsupport::WriteFile(pdf, kOthers);
  ASSERT_TRUE(waitFor([&] { return printed.has_value(); }, 60000));
  EXPECT_FALSE(printed->first);
  EXPECT_EQ(printed->second, "Cannot write \"" + pdf + "\": " + kKept);
  EXPECT_TRUE(readAll(pdf) == kOthers) << "the other program's file was replaced";

  // Saved as: judged once the name is chosen, written once the engine has saved the page; the
  // other program's file appears while the engine works.
  struct MakesAFileThereMeanwhile : ScriptedDialogs {
    std::optional<Target> chooseFile() override {
      const std::string path = target->path;
      QTimer::singleShot(0, [path] { testsupport::WriteFile(path, kOthers); });
      return target;
    }
  } dialogs;
  const std::string saved = place + "/report.mht";
  dialogs.target = ISaveAsDialogs::Target{saved, true};
  StandAloneSaver saver(HVX_PAGES_DIR, w.folder.path() + "/HalvexInfo.htm", nullptr);
  EXPECT_FALSE(saver.SaveAs(w.window->document().get(), dialogs));
  EXPECT_EQ(dialogs.warnings, std::vector<std::string>{"Cannot write \"" + saved + "\": " + kKept});
  EXPECT_TRUE(readAll(saved) == kOthers) << "the other program's file was replaced";
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(place)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"report.mht", "report.pdf"})) << "something was left beside them";
}

}  // namespace
}  // namespace hvx::desk
