// The queue's text report (CTests::LogToString) and the test log (CTestLog) against the
// documented layouts, byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixed_clock.h"
#include "runtime/error.h"
#include "testlib/model/model.h"

using namespace hvxtest;

namespace {

// Report dates print as 24-hour "MM/DD/YYYY HH:MM:SS", unlike the 12-hour stamps in the log lines.
const hvx::DateTime kMarch7At140509{2024, 3, 7, 14, 5, 9};
const hvx::DateTime kMarch7At140610{2024, 3, 7, 14, 6, 10};
// 138 underscores and CRLF close every report, even an empty one.
const std::string kRule = std::string(138, '_') + "\r\n";

std::shared_ptr<CTest> test(const std::string& name, EnumTestResult result) {
  auto t = std::make_shared<CTest>();
  t->Name(name);
  t->result(result);
  return t;
}

// Copies the log's messages in order so they can be compared as one vector.
std::vector<std::string> lines(const CTestLog& log) {
  std::vector<std::string> all;
  for (const auto& line : *log.Messages()) all.push_back(line);
  return all;
}

}  // namespace

TEST(QueueReport, EmptyListIsTheRuleAlone) {
  CTests tests;
  EXPECT_EQ(tests.LogToString(), kRule);
}

TEST(QueueReport, FinishedAndUnstartedRows) {
  CTests tests;
  auto done = test("Memory Test - Flood 0", TESTRES_OK);
  done->StartDate(kMarch7At140509);
  done->EndDate(kMarch7At140610);
  tests.Add(done);
  auto waiting = test("Keyboard Test", TESTRES_NOTSTARTED);
  waiting->CurrentPass(2);
  waiting->Passes(10);
  tests.Add(waiting);

  // Row layout: "| " plus the head padded to 70 characters, "| " plus the result padded to 20,
  // then "| start " and "| end |". That gives 2+70+2+20+22+23+2 = 141 bytes; the unstarted row has
  // blank dates and no closing bar, so it is 140.
  const std::string finishedRow = "| Memory Test - Flood 0 (Pass 1 of 1)" + std::string(35, ' ') + "| Passed" +
                                  std::string(14, ' ') + "| 03/07/2024 14:05:09 | 03/07/2024 14:06:10 |\r\n";
  const std::string unstartedRow = "| Keyboard Test (Pass 2 of 10)" + std::string(42, ' ') + "| Not started" +
                                   std::string(9, ' ') + "| " + std::string(20, ' ') + "| " + std::string(20, ' ') +
                                   "\r\n";
  ASSERT_EQ(finishedRow.size(), 141u);
  ASSERT_EQ(unstartedRow.size(), 140u);
  EXPECT_EQ(tests.LogToString(), finishedRow + unstartedRow + kRule);
}

// The start column is filled but the end column is blank and the row has no closing bar, like the
// unstarted row.
TEST(QueueReport, StartedButUnfinishedTestHasNoClosingBar) {
  CTests tests;
  auto running = test("CPU Test", TESTRES_RUNNING);
  running->StartDate(kMarch7At140509);
  tests.Add(running);
  const std::string row = "| CPU Test (Pass 1 of 1)" + std::string(48, ' ') + "| Running" + std::string(13, ' ') +
                          "| 03/07/2024 14:05:09 | " + std::string(20, ' ') + "\r\n";
  EXPECT_EQ(tests.LogToString(), row + kRule);
}

TEST(QueueReport, ResultsWithoutTextLeaveTheColumnBlank) {
  CTests tests;
  tests.Add(test("X", TESTRES_OTHER));
  const std::string text = tests.LogToString();
  // The result column starts at byte 72, right after the 70-character head, and stays blank when
  // the result has no name.
  EXPECT_EQ(text.substr(72, 22), "| " + std::string(20, ' '));
}

TEST(QueueReport, HeadOfSeventyFitsAndSeventyOneFails) {
  // " (Pass 1 of 1) " is 15 characters: a 55-character name makes a 70-character head.
  CTests fits;
  fits.Add(test(std::string(55, 'N'), TESTRES_OK));
  const std::string text = fits.LogToString();
  EXPECT_EQ(text.substr(0, 72), "| " + std::string(55, 'N') + " (Pass 1 of 1) ");
  EXPECT_EQ(text.substr(72, 8), "| Passed");

  CTests tooLong;
  tooLong.Add(test(std::string(55, 'N'), TESTRES_OK));
  // The 56-character name gives a 71-character head, and error 5 fails the whole report even
  // though the first row fits.
  tooLong.Add(test(std::string(56, 'N'), TESTRES_OK));
  try {
    tooLong.LogToString();
    FAIL() << "a 71-character head must fail";
  } catch (const hvx::RuntimeError& e) {
    EXPECT_EQ(e.number(), 5);
  }
}

// Padding counts characters, so the 7-character name is padded by 48 spaces to 70 characters that
// take 71 bytes; the result column then starts at byte 73, not 72.
TEST(QueueReport, ColumnsCountCharactersNotBytes) {
  CTests tests;
  tests.Add(test("Pr\xC3\xBC" "fung", TESTRES_ERROR));  // "Prüfung": 7 characters, 8 bytes
  const std::string text = tests.LogToString();
  EXPECT_EQ(text.substr(0, 2 + 8 + 15 + 48), "| Pr\xC3\xBC" "fung (Pass 1 of 1) " + std::string(48, ' '));
  EXPECT_EQ(text.substr(73, 7), "| Error");
}

TEST(TestLogLines, AFullRunWithStampsFromTheClock) {
  FixedClock clock(kMarch7At140509);
  CTestLog log;
  log.StartTest("Memory Test - Flood 0");
  EXPECT_EQ(log.result(), TESTRES_RUNNING);
  EXPECT_EQ(log.StartDate(), kMarch7At140509);
  // StartTest writes the "Test name:" line but leaves Name unset.
  EXPECT_EQ(log.Name(), "");  // StartTest does not name the log

  // 00:30:00 prints as "12:30:00 a" and noon as "12:00:00 p": the hour wraps to 12 in both halves
  // of the day.
  clock.set({2024, 3, 8, 0, 30, 0});
  log.PauseTest();
  EXPECT_EQ(log.result(), TESTRES_PAUSED);
  clock.set({2024, 3, 8, 12, 0, 0});
  log.ResumeTest();
  EXPECT_EQ(log.result(), TESTRES_RUNNING);
  log.Add2Messages("Pattern 0x55 written");
  clock.set({2024, 3, 8, 23, 59, 59});
  log.EndTest(TESTRES_ABORTED);
  EXPECT_EQ(log.result(), TESTRES_ABORTED);
  EXPECT_EQ(log.EndDate(), (hvx::DateTime{2024, 3, 8, 23, 59, 59}));

  EXPECT_EQ(lines(log), (std::vector<std::string>{
                            "Test name: Memory Test - Flood 0",
                            "Test started at 03/07/2024 02:05:09 p",
                            "Test paused at 03/08/2024 12:30:00 a",
                            "Test resumed at 03/08/2024 12:00:00 p",
                            "Pattern 0x55 written",
                            "Test ended at 03/08/2024 11:59:59 p",
                        }));
  // Messages are 1-based, so item(1) is the first line written.
  EXPECT_EQ(log.Messages()->item(1), "Test name: Memory Test - Flood 0");
}

TEST(TestLogLines, StartingAgainDropsEarlierLinesAndAnUnnamedStartWritesOneLine) {
  FixedClock clock({2024, 1, 2, 9, 8, 7});
  CTestLog log;
  log.StartTest("First");
  log.Add2Messages("old");
  auto earlier = log.Messages();
  // Starting again gives the log a new message collection; with no name, it holds only the
  // "started" line.
  log.StartTest();
  EXPECT_EQ(lines(log), (std::vector<std::string>{"Test started at 01/02/2024 09:08:07 a"}));
  EXPECT_EQ(earlier->count(), 3);  // a collection handed out before keeps its lines
}

// Before any StartTest, pause and end steps just append their lines; the result changes, but
// StartDate keeps its default.
TEST(TestLogLines, StepsBeforeStartSimplyAppend) {
  FixedClock clock({2024, 12, 31, 12, 0, 1});
  CTestLog log;
  EXPECT_EQ(log.result(), TESTRES_NOTSTARTED);
  log.PauseTest();
  log.Add2Messages("");
  log.EndTest(TESTRES_OK);
  EXPECT_EQ(lines(log), (std::vector<std::string>{"Test paused at 12/31/2024 12:00:01 p", "",
                                                   "Test ended at 12/31/2024 12:00:01 p"}));
  EXPECT_EQ(log.StartDate(), hvx::DateTime{});
}

// CTestLog has no tag or label and records no error, so its text is always "[] Error Code 0: " (17
// characters), before and after StartTest.
TEST(TestLogLines, ErrorTextIsAlwaysTheEmptyRecord) {
  CTestLog log;
  EXPECT_EQ(log.GetEntireErrorDescription(), "[] Error Code 0: ");
  EXPECT_EQ(log.GetEntireErrorDescription().size(), 17u);
  log.StartTest("x");
  EXPECT_EQ(log.GetEntireErrorDescription(), "[] Error Code 0: ");
  log.ID(7);
  EXPECT_EQ(log.ID(), 7);
}
