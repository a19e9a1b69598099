// The session log's header as start-up writes it.
#include <QTemporaryDir>
#include <fcntl.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

#include "desk/main/session_log.h"
#include "platform/fakes/recording_ui.h"
#include "tests/support/node_watch.h"

namespace hvx::desk {
namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SessionLogHeader, ExactBytesForAKnownDay) {
  const DateTime day{2024, 3, 7, 14, 5, 9};
  const std::string rule(77, '_');
  const std::string expected =
      "Test Log   Thursday, March 7, 2024\r\n"
      "\r\n" +
      rule + "\r\n" +
      "| Test Name                                  | Result  | Start    | End     |\r\n" + rule + "\r\n" + "\r\n";
  EXPECT_EQ(sessionLogHeader(day), expected);
}

TEST(SessionLogHeader, ColumnHeadsStandWhereTheLinesBelowExpectThem) {
  const std::string header = sessionLogHeader(DateTime{2026, 12, 31, 0, 0, 0});
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = header.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(header.substr(start, end - start));
  EXPECT_EQ(start, header.size()) << "every line ends with CR LF";
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Test Log   Thursday, December 31, 2026");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], std::string(77, '_'));
  const std::string& heads = lines[3];
  ASSERT_EQ(heads.size(), 77u);
  // Columns counted from 1.
  EXPECT_EQ(heads.find("| Result") + 1, 46u);
  EXPECT_EQ(heads.find("| Start") + 1, 56u);
  EXPECT_EQ(heads.find("| End ") + 1, 67u);
  EXPECT_EQ(heads.rfind('|') + 1, 77u);
  EXPECT_EQ(lines[4], std::string(77, '_'));
  EXPECT_EQ(lines[5], "");
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A new session starts a fresh log; the one before is kept beside it, whole.
TEST(SessionLogFile, NewLogStartsFreshAndThePreviousOneIsKeptBesideIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("SessionLog.log.txt").toStdString();
  const std::string previous = dir.filePath("SessionLog.previous.log.txt").toStdString();
  EXPECT_EQ(previousSessionLogPath(path), previous);
  const DateTime yesterday{2024, 3, 6, 9, 0, 0};
  const std::string earlier = sessionLogHeader(yesterday) + "| Processor Test - MMX operations | OK |\r\n";
  writeFile(path, earlier);
  const DateTime day{2024, 3, 7, 9, 0, 0};
  ASSERT_TRUE(recreateSessionLog(path, day));
  EXPECT_EQ(readAll(path), sessionLogHeader(day));
  EXPECT_EQ(readAll(previous), earlier);
  // A session that ran no test does not push the last results out.
  ASSERT_TRUE(recreateSessionLog(path, DateTime{2024, 3, 8, 9, 0, 0}));
  EXPECT_EQ(readAll(path), sessionLogHeader(DateTime{2024, 3, 8, 9, 0, 0}));
  EXPECT_EQ(readAll(previous), earlier);
  // A missing file is no error.
  std::remove(path.c_str());
  ASSERT_TRUE(recreateSessionLog(path, day));
  EXPECT_EQ(readAll(path), sessionLogHeader(day));
  EXPECT_EQ(readAll(previous), earlier);
}

TEST(SessionLogFile, UnwritableFolderIsReportedNotFatal) {
  std::string error;
  EXPECT_FALSE(recreateSessionLog("/nonexistent-folder/for/sure/SessionLog.log.txt", DateTime{}, &error));
  EXPECT_NE(error.find("cannot create"), std::string::npos);
}

std::string earlierLogWithResults() {
  std::string log = sessionLogHeader(DateTime{2024, 3, 6, 9, 0, 0});
  for (int i = 1; i <= 40; ++i) {
    const std::string name = "Test " + std::to_string(i);
    log += "  " + name + std::string(45 - name.size(), ' ') + "OK        09:00:00   09:00:01\r\n\r\n";
  }
  return log;
}

// Whatever stands where the log goes and is no regular file is moved aside unread, and the
// program starts with a fresh log at once: a FIFO would hold the start for ever, a link to
// /dev/zero would feed it without end. The log is the program's own file: a link under its name
// is never followed, not even to a regular file of the user's, which stays as it was.
TEST(SessionLogFile, AnythingButARegularFileIsMovedAsideUnreadAndANewLogStarts) {
  namespace fs = std::filesystem;
  const std::string link = "it is a link, and the session log is never kept nor written through a link";
  struct Case {
    const char* what;
    std::function<void(const std::string& path, const std::string& folder)> make;
    std::string reason = "it is not a regular file";
  };
  const std::vector<Case> cases = {
      {"FIFO", [](const std::string& path, const std::string&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"link to /dev/zero", [](const std::string& path, const std::string&) { fs::create_symlink("/dev/zero", path); },
       link},
      {"link to a FIFO",
       [](const std::string& path, const std::string& folder) {
         ASSERT_EQ(::mkfifo((folder + "/pipe").c_str(), 0600), 0);
         fs::create_symlink(folder + "/pipe", path);
       },
       link},
      {"folder", [](const std::string& path, const std::string&) { fs::create_directory(path); }},
      // The user's link is kept, not removed as if nothing were there.
      {"link that leads nowhere",
       [](const std::string& path, const std::string& folder) { fs::create_symlink(folder + "/elsewhere/log.txt", path); },
       link},
      {"link to a file of the user's",
       [](const std::string& path, const std::string& folder) {
         writeFile(folder + "/notes.txt", earlierLogWithResults());
         fs::create_symlink(folder + "/notes.txt", path);
       },
       link},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const std::string path = folder + "/SessionLog.log.txt";
    c.make(path, folder);
    platform::fakes::RecordingUi ui;
    platform::fakes::ScopedUi scoped(ui);
    const DateTime day{2024, 3, 7, 9, 0, 0};
    const auto start = std::chrono::steady_clock::now();
    const SessionLogOutcome outcome = startSessionLog(path, day);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ASSERT_TRUE(outcome.written) << outcome.error;
    EXPECT_EQ(readAll(path), sessionLogHeader(day));
    // What was there is kept beside it as it was, and never taken for the previous log.
    ASSERT_EQ(outcome.setAside.rfind(path + ".bad-", 0), 0u) << outcome.setAside;
    EXPECT_TRUE(fs::exists(fs::symlink_status(outcome.setAside)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(previousSessionLogPath(path))));
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text, "The session log " + path + " could not be used: " + c.reason +
                                             ".\n\nIt was moved to " + outcome.setAside + " and a new log is started.");
    if (fs::exists(folder + "/notes.txt")) EXPECT_EQ(readAll(folder + "/notes.txt"), earlierLogWithResults());
  }
}

// The earlier log's results are the user's: when its name cannot become the previous log's
// (a folder stands there), it is moved aside as an odd file is, with one message, and a new
// log starts.
TEST(SessionLogFile, AnEarlierLogThatCannotBecomeThePreviousOneIsMovedAsideNotDeleted) {
  namespace fs = std::filesystem;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("SessionLog.log.txt").toStdString();
  const std::string previous = previousSessionLogPath(path);
  fs::create_directory(previous);
  writeFile(path, earlierLogWithResults());
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scoped(ui);
  const DateTime day{2024, 3, 7, 9, 0, 0};
  const SessionLogOutcome outcome = startSessionLog(path, day);
  ASSERT_TRUE(outcome.written) << outcome.error;
  EXPECT_EQ(readAll(path), sessionLogHeader(day));
  ASSERT_EQ(outcome.setAside.rfind(path + ".bad-", 0), 0u) << outcome.setAside;
  EXPECT_EQ(readAll(outcome.setAside), earlierLogWithResults());
  EXPECT_TRUE(fs::is_directory(previous));
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, "The session log " + path + " could not be kept as the previous log: " +
                                           previous + " cannot be replaced (Is a directory).\n\nIt was moved to " +
                                           outcome.setAside + " and a new log is started.");
}

// A log the user cannot read (mode 000) may hold results: it is kept as the previous log, not
// judged empty and deleted. Root reads any file, so as root the start runs on a thread whose
// file-system user is "nobody" (setfsuid), in a folder that user may write.
TEST(SessionLogFile, ALogThatCannotBeReadIsKeptAsThePreviousOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_EQ(::chmod(dir.path().toUtf8().constData(), 0777), 0);
  const std::string path = dir.filePath("SessionLog.log.txt").toStdString();
  writeFile(path, earlierLogWithResults());
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  const DateTime day{2024, 3, 7, 9, 0, 0};
  bool unreadable = false;
  SessionLogOutcome outcome;
  std::thread asUser([&] {
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0) ::setfsuid(kNobody);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    unreadable = fd < 0 && errno == EACCES;
    if (fd >= 0) ::close(fd);
    if (unreadable) outcome = recreateSessionLog(path, day);
  });
  asUser.join();
  if (!unreadable) GTEST_SKIP() << "this process reads a file of mode 000 even as another user";
  ASSERT_TRUE(outcome.written) << outcome.error;
  EXPECT_EQ(readAll(path), sessionLogHeader(day));
  // Kept as it was, mode and all: this user reads it once its mode lets it.
  ASSERT_EQ(::chmod(previousSessionLogPath(path).c_str(), 0600), 0);
  EXPECT_EQ(readAll(previousSessionLogPath(path)), earlierLogWithResults());
  EXPECT_TRUE(outcome.setAside.empty());
}

// A log that has grown past any size is kept as the previous one after a bounded look.
TEST(SessionLogFile, AHugeEarlierLogIsKeptAsThePreviousOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("SessionLog.log.txt").toStdString();
  writeFile(path, std::string(200 * 1024, 'x'));
  ASSERT_TRUE(recreateSessionLog(path, DateTime{2024, 3, 7, 9, 0, 0}));
  EXPECT_EQ(readAll(previousSessionLogPath(path)).size(), 200u * 1024);
}

// A disk that takes no more (here: a file size limit, which fails the write as a full disk
// does) leaves the program running, and the user is told once.
TEST(SessionLogFile, ALogThatCannotBeWrittenIsToldOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("SessionLog.log.txt").toStdString();
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scoped(ui);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const SessionLogOutcome outcome = startSessionLog(path, DateTime{2024, 3, 7, 9, 0, 0});
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, oldSignal);
  EXPECT_FALSE(outcome.written);
  EXPECT_EQ(outcome.error.rfind("cannot write " + path + ": ", 0), 0u) << outcome.error;
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, "The session log cannot be written: " + outcome.error +
                                           ".\n\nThe tests run, but their results may not be logged.");
  EXPECT_EQ(ui.messageBoxes()[0].icon, platform::MessageIcon::kExclamation);
}

// A run's lines go to the regular file under the log's name, or to a new one; the log is the
// program's own file, so a link under its name is never written through and never replaced
// behind the user's back: the line is refused with the reason, whatever the link leads to stays
// as it was, and a FIFO (under the name or where a link leads) is never opened.
TEST(SessionLogFile, ALineIsAddedOnlyToTheRegularFileUnderItsNameNeverThroughALink) {
  namespace fs = std::filesystem;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString();
  const std::string path = folder + "/SessionLog.log.txt";
  std::string error;
  ASSERT_TRUE(appendSessionLogLine(path, "first", &error)) << error;
  ASSERT_TRUE(appendSessionLogLine(path, "second", &error)) << error;
  EXPECT_EQ(readAll(path), "first\r\nsecond\r\n");
  fs::remove(path);

  writeFile(folder + "/notes.txt", "the user's notes\n");
  const std::string pipe = folder + "/pipe";
  if (auto why = testsupport::makeWatchableNode(pipe, S_IFIFO | 0600)) GTEST_SKIP() << *why;
  testsupport::NodeWatch watch(pipe);
  const std::string link = "it is a link, and the session log is never written through a link";
  const struct {
    const char* what;
    std::function<void()> make;
    std::string reason;
  } refused[] = {
      {"link to a file of the user's", [&] { fs::create_symlink(folder + "/notes.txt", path); }, link},
      {"link that leads nowhere", [&] { fs::create_symlink(folder + "/elsewhere.txt", path); }, link},
      {"link to a FIFO", [&] { fs::create_symlink(pipe, path); }, link},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "it is not a regular file"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    c.make();
    const fs::file_status before = fs::symlink_status(path);
    error.clear();
    EXPECT_FALSE(appendSessionLogLine(path, "result", &error));
    EXPECT_EQ(error, "cannot use " + path + ": " + c.reason);
    EXPECT_EQ(fs::symlink_status(path).type(), before.type()) << "what stands under the name stays";
    EXPECT_EQ(readAll(folder + "/notes.txt"), "the user's notes\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/elsewhere.txt")));
    fs::remove(path);
  }
  EXPECT_EQ(watch.events() & IN_OPEN, 0u) << "the FIFO was opened";
}

TEST(SessionLogFile, LivesInThePerUserDataFolder) {
  // The tests run with HVX_DATA_DIR set to a folder of their own.
  const char* folder = std::getenv("HVX_DATA_DIR");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(sessionLogPath(), std::string(folder) + "/SessionLog.log.txt");
  EXPECT_EQ(hddXmlPath(), std::string(folder) + "/XML_HDD.xml");
}

}  // namespace
}  // namespace hvx::desk
