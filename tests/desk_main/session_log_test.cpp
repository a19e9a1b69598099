// The session log's header as start-up writes it.
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "desk/main/session_log.h"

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

TEST(SessionLogFile, LivesInThePerUserDataFolder) {
  // The tests run with HVX_DATA_DIR set to a folder of their own.
  const char* folder = std::getenv("HVX_DATA_DIR");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(sessionLogPath(), std::string(folder) + "/SessionLog.log.txt");
  EXPECT_EQ(hddXmlPath(), std::string(folder) + "/XML_HDD.xml");
}

}  // namespace
}  // namespace hvx::desk
