// The network-adapter tester against a stand-in adapter library and real temporary files:
// its exact events for the ping, read and write tests, pause and abort arriving through the
// message pump (also from inside the copy's progress routine), and the same tester driven by
// the engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fakes/scripted_message_pump.h"
#include "runtime/native_binding.h"
#include "testlib/engine/test_main.h"
#include "testlib/testers/basTests/bas_tests.h"
#include "testlib/testers/network/network_adapter.h"
#include "tests/testlib/network/event_journal.h"
#include "tests/testlib/network/fake_nic_state.h"
#include "tests/testlib/network/temp_folder.h"

namespace hvxtest {
namespace {

using testing::Comment;
using testing::Completion;
using testing::Overall;
using testing::Status;
using Lines = std::vector<std::string>;

// The one text both copy tests give for a source or destination they cannot use, shared by the
// path and engine tests.
constexpr const char* kMissing = "Could not locate the source file or path for destination file";

class NetworkAdapterTest : public ::testing::Test {
 protected:
  // pumpScope_ is declared after pump, so the pump exists when the scope takes it. The library
  // name is pointed at the fake before the tester is made, and the fake's state is cleared because
  // it outlives each test. onPing adds a "ping n" mark so each echo's place among the events can
  // be checked.
  NetworkAdapterTest() : pumpScope_(pump) {
    hvx::NativeLibrary::overridePath("HalvexNICTest", FAKE_NIC_PATH);
    nic().reset();
    nic().onPing = [this](int n) { journal.add("ping " + std::to_string(n)); };
    tester = std::make_shared<CNetworkAdapter>();
    tester->setEventSink(recorder);
  }
  // Clears the answers and the path override so neither carries into the next test.
  ~NetworkAdapterTest() override {
    nic().reset();
    hvx::NativeLibrary::clearOverrides();
  }

  static FakeNicState& nic() { return *FakeNic_State(); }

  // Arguments in the tester's order: code, echo count, adapter index, then the read pair and the
  // write pair of paths.
  bool Run(int32_t code, int32_t testsNo = 0, int32_t card = 0, std::string readIn = "", std::string readOut = "",
           std::string writeIn = "", std::string writeOut = "") {
    return tester->Test(code, testsNo, card, readIn, readOut, writeIn, writeOut);
  }
  // A copy test of either kind from source to destination.
  bool Copy(int32_t code, const std::string& source, const std::string& destination) {
    // The read test takes its paths in the read pair and the write test in the write pair; the
    // other pair stays empty.
    return code == TEST_NETCARD_READ ? Run(code, 0, 0, source, destination) : Run(code, 0, 0, "", "", source, destination);
  }
  // The journal without the test's own marks such as "ping 1".
  Lines Events() const { return journal.events(); }

  hvx::platform::fakes::ScriptedMessagePump pump;
  testing::Journal journal;
  std::shared_ptr<testing::TesterRecorder> recorder = std::make_shared<testing::TesterRecorder>(journal);
  std::shared_ptr<CNetworkAdapter> tester;
  // Every file the copy tests write lives here, so dir.names() shows anything a test leaves
  // behind.
  testing::TempFolder dir;

 private:
  hvx::platform::fakes::ScopedMessagePump pumpScope_;
};

// ---------------------------------------------------------------- ping

TEST_F(NetworkAdapterTest, PingAnnouncesEachEchoWithItsPercentBeforeSendingIt) {
  struct Case {
    int32_t pings;
    std::vector<int> percents;
  };
  // Each percent is the echo's number over the count, rounded half to even as the figures show: 3
  // echoes give 33, 67 (66.7), 100; 8 give 12 (12.5), 38 (37.5), 62 (62.5), 88 (87.5).
  for (const Case& c : {Case{3, {33, 67, 100}}, Case{8, {12, 25, 38, 50, 62, 75, 88, 100}}}) {
    SCOPED_TRACE(c.pings);
    journal.clear();
    nic().pings.clear();
    // The pump keeps its waits across both runs, so only those after this count are compared.
    const size_t waitsBefore = pump.waits().size();

    EXPECT_TRUE(Run(TEST_NETCARD_PING, c.pings, 0));

    Lines want{Status("Test Ping", "", "", 0)};
    for (int i = 1; i <= c.pings; ++i) {
      // The status for echo i comes before the "ping i" mark: each echo is announced before it is
      // sent.
      want.push_back(Status("Test Ping", "Ping no: " + std::to_string(i), "", c.percents[static_cast<size_t>(i - 1)]));
      want.push_back("ping " + std::to_string(i));
    }
    // Card 0 is "eth0" in the fake, and the completion names it.
    want.push_back(Completion("Test Ping on eth0", TESTRES_OK));
    EXPECT_EQ(journal.lines(), want);
    // One second in the event loop after every echo, the last one too.
    EXPECT_EQ(std::vector<int32_t>(pump.waits().begin() + static_cast<long>(waitsBefore), pump.waits().end()),
              std::vector<int32_t>(static_cast<size_t>(c.pings), 1000));
  }
  // Every echo goes to the adapter's first address in raw mode with the fixed settings.
  ASSERT_FALSE(nic().pings.empty());
  for (const PingRequest& request : nic().pings) {
    EXPECT_EQ(request.Mode, 1);
    // The fake's default address.
    EXPECT_STREQ(request.Host, "192.0.2.10");
    EXPECT_EQ(request.TTL, 128);
    EXPECT_EQ(request.Timeout, 1000);
    EXPECT_EQ(request.DataSize, 32);
  }
  // The tester is the current adapter only while a test runs.
  EXPECT_EQ(basTests::objCurrentNetAdapter(), nullptr);
}

TEST_F(NetworkAdapterTest, PingOutcomes) {
  // Every failure names its adapter: a batch pings several. Without a name, by its place in
  // the list (from 1).
  const std::string noAddress = "Test Ping on eth0 error : Cannot get the IP address";
  // Card 5 lies outside the two-name list, so it is named by place: 5 + 1 = 6.
  const std::string noAddressUnnamed = "Test Ping on adapter 6 error : Cannot get the IP address";
  const std::string pingError = "Test Ping on eth0 error : Ping error: no echo reply from 192.0.2.10 within 1 second";
  const std::string noPermission =
      "Test Ping on eth0 error : Ping error: sending ICMP echo requests needs permission: this user may open neither "
      "an ICMP datagram socket (net.ipv4.ping_group_range) nor a raw socket";
  const std::string pingErrorUnnamed =
      "Test Ping on adapter 1 error : Ping error: no echo reply from 192.0.2.10 within 1 second";
  struct Case {
    const char* what;
    int32_t pings;
    int32_t card;
    std::function<void()> arrange;
    Lines want;
    bool result;
  };
  // Each case starts from a fresh fake state, changes one or two answers, and lists the exact
  // journal, marks included.
  const Case cases[] = {
      {"no address", 3, 0, [] { nic().ipResult = NET_RESULT_FAIL; },
       {Status("Test Ping", "", "", 0), Status("Test Ping on eth0", "", noAddress, -1), Comment(noAddress),
        Completion("Test Ping on eth0", TESTRES_ERROR)},
       false},
      {"second echo unanswered", 3, 0, [] { nic().pingResults = {NET_RESULT_OK, NET_RESULT_FAIL}; },
       {Status("Test Ping", "", "", 0), Status("Test Ping", "Ping no: 1", "", 33), "ping 1",
        Status("Test Ping", "Ping no: 2", "", 67), "ping 2", Status("Test Ping on eth0", "", pingError, -1),
        Comment(pingError), Completion("Test Ping on eth0", TESTRES_ERROR)},
       false},
      {"echo unanswered, name unknown", 1, 0,
       [] {
         // The fake still writes "eth0" into the buffer, so naming "adapter 1" (card 0 + 1)
         // follows the failed result, not the buffer.
         nic().nameResult = NET_RESULT_FAIL;
         nic().pingResults = {NET_RESULT_FAIL};
       },
       {Status("Test Ping", "", "", 0), Status("Test Ping", "Ping no: 1", "", 100), "ping 1",
        Status("Test Ping on adapter 1", "", pingErrorUnnamed, -1), Comment(pingErrorUnnamed),
        Completion("Test Ping on adapter 1", TESTRES_ERROR)},
       false},
      {"no permission to send ICMP", 1, 0,
       [] {
         // With an unanswered echo and no ICMP permission, the error gives the permission reason
         // instead of the missing reply.
         nic().pingResults = {NET_RESULT_FAIL};
         nic().icmpPermitted = NET_RESULT_FAIL;
       },
       {Status("Test Ping", "", "", 0), Status("Test Ping", "Ping no: 1", "", 100), "ping 1",
        Status("Test Ping on eth0", "", noPermission, -1), Comment(noPermission),
        Completion("Test Ping on eth0", TESTRES_ERROR)},
       false},
      {"name unknown, address known", 1, 0, [] { nic().nameResult = NET_RESULT_FAIL; },
       {Status("Test Ping", "", "", 0), Status("Test Ping", "Ping no: 1", "", 100), "ping 1",
        Completion("Test Ping", TESTRES_OK)},
       true},
      {"no echo asked for", 0, 1, [] {},
       {Status("Test Ping", "", "", 0), Completion("Test Ping on lo", TESTRES_OK)}, true},
      {"adapter outside the list", 2, 5, [] {},
       {Status("Test Ping", "", "", 0), Status("Test Ping on adapter 6", "", noAddressUnnamed, -1),
        Comment(noAddressUnnamed), Completion("Test Ping on adapter 6", TESTRES_ERROR)},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    journal.clear();
    // reset() clears onPing too, so it is set again before the case's own changes.
    nic().reset();
    nic().onPing = [this](int n) { journal.add("ping " + std::to_string(n)); };
    c.arrange();
    EXPECT_EQ(Run(TEST_NETCARD_PING, c.pings, c.card), c.result);
    EXPECT_EQ(journal.lines(), c.want);
    // Name and address are each asked for once, for the given card, even with no echo asked for or
    // a card outside the list.
    EXPECT_EQ(nic().nameQueries, std::vector<uint32_t>{static_cast<uint32_t>(c.card)});
    EXPECT_EQ(nic().ipQueries, std::vector<uint32_t>{static_cast<uint32_t>(c.card)});
    EXPECT_EQ(basTests::objCurrentNetAdapter(), nullptr);
  }
}

TEST_F(NetworkAdapterTest, AbortStopsThePingAfterTheRunningEcho) {
  nic().onPing = [this](int n) {
    journal.add("ping " + std::to_string(n));
    // The abort is queued to the pump, so it runs during the one-second wait after echo 1 and echo
    // 2 is never sent.
    if (n == 1) pump.post([this] { tester->AbortTest(); });
  };
  EXPECT_FALSE(Run(TEST_NETCARD_PING, 3, 0));
  EXPECT_EQ(journal.lines(), (Lines{Status("Test Ping", "", "", 0), Status("Test Ping", "Ping no: 1", "", 33), "ping 1",
                                    Completion("Test Ping on eth0", TESTRES_ABORTED)}));
  // Aborted for good: every later test ends at once, without a name.
  journal.clear();
  // The tester stays aborted: later tests of any kind complete at once with an empty name.
  EXPECT_FALSE(Run(TEST_NETCARD_READ));
  EXPECT_FALSE(Run(TEST_NETCARD_PING, 3, 0));
  EXPECT_EQ(journal.lines(), (Lines{Completion("", TESTRES_ABORTED), Completion("", TESTRES_ABORTED)}));
  // Across all three runs only the first echo went out.
  EXPECT_EQ(nic().pings.size(), 1u);
}

TEST_F(NetworkAdapterTest, PauseHoldsTheNextEchoUntilResumed) {
  int pausedWaits = 0;
  nic().onPing = [this](int n) {
    journal.add("ping " + std::to_string(n));
    // The pause runs during the one-second wait after echo 1.
    if (n == 1) pump.post([this] { tester->PauseTest(); });
  };
  // Waits of 1000 ms follow each echo and are not counted; the third other wait, made while
  // paused, resumes the test.
  pump.onWait([&](int32_t ms) {
    if (ms == 1000 || ++pausedWaits < 3) return;
    journal.add("resume");
    tester->ResumeTest();
  });
  EXPECT_TRUE(Run(TEST_NETCARD_PING, 2, 0));
  // "resume" lands between echo 1 and the status of echo 2: the second echo is held while paused.
  EXPECT_EQ(journal.lines(), (Lines{Status("Test Ping", "", "", 0), Status("Test Ping", "Ping no: 1", "", 50), "ping 1",
                                    "resume", Status("Test Ping", "Ping no: 2", "", 100), "ping 2",
                                    Completion("Test Ping on eth0", TESTRES_OK)}));
  // No further paused wait comes after the resume.
  EXPECT_EQ(pausedWaits, 3);
}

// The test log of the running test, which only the tester itself otherwise sees.
class LogProbe : public CNetworkAdapter {
 public:
  using TesterContract::TestLog;
};

// Each echo posts a pause; the second paused wait resumes and the fourth aborts, so echo 1 is
// paused and resumed, echo 2 is paused and aborted, and echo 3 never goes out.
TEST_F(NetworkAdapterTest, PauseAndAbortAreLoggedOnlyWhenALogWasAskedFor) {
  for (bool createLog : {false, true}) {
    SCOPED_TRACE(createLog);
    auto probe = std::make_shared<LogProbe>();
    probe->setEventSink(recorder);
    probe->CreateLog(createLog);
    int waits = 0;
    nic().reset();
    nic().onPing = [&](int n) {
      pump.post([&] { probe->PauseTest(); });
    };
    // The first pause ends with a resume, the second with an abort.
    pump.onWait([&](int32_t ms) {
      // Waits after echoes are skipped so only the waits made while paused are counted.
      if (ms == 1000) return;
      ++waits;
      if (waits == 2) probe->ResumeTest();
      if (waits == 4) probe->AbortTest();
    });
    std::string none;
    EXPECT_FALSE(probe->Test(TEST_NETCARD_PING, 3, 0, none, none, none, none));
    EXPECT_EQ(nic().pings.size(), 2u);
    // The handler captures this iteration's waits, so it is removed before the loop moves on.
    pump.onWait(nullptr);
    if (!createLog) {
      // Without CreateLog(true) no log exists at all.
      EXPECT_EQ(probe->TestLog(), nullptr);
      continue;
    }
    ASSERT_NE(probe->TestLog(), nullptr);
    Lines kinds;
    // Each message is cut at " at " so only its kind is compared.
    for (const std::string& line : *probe->TestLog()->Messages()) kinds.push_back(line.substr(0, line.find(" at ")));
    EXPECT_EQ(kinds, (Lines{"Test paused", "Test resumed", "Test paused", "Test ended"}));
    // The log keeps the aborted result.
    EXPECT_EQ(probe->TestLog()->result(), TESTRES_ABORTED);
  }
}

TEST_F(NetworkAdapterTest, UnknownCodeCompletesAtOnceWithoutAName) {
  // An unknown code passes at once with an empty name, without asking for an adapter name.
  EXPECT_TRUE(Run(4, 3, 0));
  EXPECT_EQ(journal.lines(), (Lines{Completion("", TESTRES_OK)}));
  EXPECT_TRUE(nic().nameQueries.empty());
}

TEST_F(NetworkAdapterTest, MissingLibraryTakesTheErrorPath) {
  // Before any test the description has no method name and code 0.
  EXPECT_EQ(tester->GetEntireErrorDescription(), "[CNetworkAdapter.] Error Code 0: ");
  // Pointing the name at a file that does not exist makes loading the library fail.
  hvx::NativeLibrary::overridePath("HalvexNICTest", dir / "libNoSuchLibrary.so");
  EXPECT_FALSE(Run(TEST_NETCARD_PING, 3, 0));
  const std::string text = "[CNetworkAdapter.Test] Error Code 53: File not found: HalvexNICTest";
  // For this failure the error status comes after the completion.
  EXPECT_EQ(journal.lines(), (Lines{Status("Test Ping", "", "", 0), Completion("Test Ping", TESTRES_ERROR),
                                    Status("Test Ping", "", text, -1)}));
  // The description keeps the last error after the test ends.
  EXPECT_EQ(tester->GetEntireErrorDescription(), text);
  EXPECT_EQ(basTests::objCurrentNetAdapter(), nullptr);
}

TEST_F(NetworkAdapterTest, NameAndCountQueries) {
  int32_t id = 1;
  std::string name;
  // Index 1 is "lo" in the fake.
  EXPECT_TRUE(tester->GetName(id, name));
  EXPECT_EQ(name, "lo");  // the bare name: no NUL, none of the buffer's blanks
  id = 2;
  // Index 2 is past the two names; the failure message comes back in the name argument.
  EXPECT_FALSE(tester->GetName(id, name));
  EXPECT_EQ(name, "Cannot retrieve names for net cards");

  int32_t count = -1;
  std::string message = "old";
  // On success the count is the fake's two names and the old message is emptied.
  EXPECT_TRUE(tester->GetCount(count, message));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(message, "");
  nic().countResult = NET_RESULT_FAIL;
  EXPECT_FALSE(tester->GetCount(count, message));
  // The fake reports 0 on failure, and that is what comes back.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(message, "Cannot retrieve net cards count");
}

// ---------------------------------------------------------------- copies

// Source of 150000 bytes, copied in 64 KiB pieces.
constexpr size_t kSourceBytes = 150000;

// 150000 bytes in pieces of 65536: statuses at 0, 65536 (43.7% rounds to 44), 131072 (87.4% to 87)
// and 150000 (100). These progress statuses carry no test name.
Lines CopyProgressEvents() {
  return {Status("", "Total bytes transferred : 0", "", 0), Status("", "Total bytes transferred : 65536", "", 44),
          Status("", "Total bytes transferred : 131072", "", 87), Status("", "Total bytes transferred : 150000", "", 100)};
}

TEST_F(NetworkAdapterTest, ReadAndWriteCopyTheFileReportingTheBytesMoved) {
  for (const auto& [code, name] : {std::pair{TEST_NETCARD_READ, "Test Read"}, std::pair{TEST_NETCARD_WRITE, "Test Write"}}) {
    SCOPED_TRACE(name);
    journal.clear();
    const std::string source = dir / (std::string(name) + ".in");
    const std::string destination = dir / (std::string(name) + ".out");
    testing::WriteFile(source, kSourceBytes, static_cast<unsigned>(code));
    // An existing destination is never replaced: the copy is made beside it and removed.
    const std::string before = testing::WriteFile(destination, 10, 99);
    bool currentDuringCopy = false;
    int openDuringCopy = 0;
    // Runs at the first pump during the copy, recording whether the tester is the current adapter
    // and how many files in the folder are open.
    pump.post([&] {
      currentDuringCopy = basTests::objCurrentNetAdapter() == tester.get();
      openDuringCopy = testing::OpenFilesIn(dir.path());
    });

    EXPECT_TRUE(Copy(code, source, destination));

    Lines want{Status(name, "", "", 0)};
    for (const auto& line : CopyProgressEvents()) want.push_back(line);
    want.push_back(Completion(name, TESTRES_OK));
    EXPECT_EQ(Events(), want);
    // Content unchanged: the existing destination was kept.
    EXPECT_EQ(testing::ReadFile(destination), before);
    EXPECT_EQ(openDuringCopy, 2) << "the source and the test's own copy, in the destination's folder";
    // Every file is closed once the test ends.
    EXPECT_EQ(testing::OpenFilesIn(dir.path()), 0);
    EXPECT_TRUE(currentDuringCopy);
    EXPECT_EQ(basTests::objCurrentNetAdapter(), nullptr);
  }
  // Only the four files the test wrote itself remain: each copy was removed.
  EXPECT_EQ(dir.names(), (Lines{"Test Read.in", "Test Read.out", "Test Write.in", "Test Write.out"}));
}

// The test's own copy that differs from the source (the source changed under it) is a copy
// error with the reason; the destination named and its folder stay as they were.
TEST_F(NetworkAdapterTest, ACopyThatDoesNotMatchTheSourceIsACopyError) {
  const std::string source = dir / "source.bin";
  testing::WriteFile(source, kSourceBytes);
  const std::string before = testing::WriteFile(dir / "out.bin", 10, 99);
  // Once the last piece is reported, the source changes before the copy is compared.
  bool changed = false;
  // Runs at every pump; once the last progress status is in the journal, it rewrites the source
  // with other content, once, so the comparison after the copy finds a difference.
  pump.onEveryPump([&] {
    const Lines& lines = journal.lines();
    if (changed || lines.empty() || lines.back() != Status("", "Total bytes transferred : 150000", "", 100)) return;
    testing::WriteFile(source, kSourceBytes, 8);
    changed = true;
  });
  EXPECT_FALSE(Copy(TEST_NETCARD_WRITE, source, dir / "out.bin"));
  // The first byte differs, and the message names the destination's folder, where the copy was
  // made.
  const std::string text = "Test Write error copying files: The copy in the folder \"" + dir.path() +
                           "\" differs from the source at byte 0";
  const Lines events = Events();
  ASSERT_GE(events.size(), 3u);
  // Only the last three events are checked; the progress before them is the usual one.
  EXPECT_EQ(Lines(events.end() - 3, events.end()),
            (Lines{Status("Test Write", "", text, -1), Comment(text), Completion("Test Write", TESTRES_ERROR)}));
  EXPECT_TRUE(changed);
  EXPECT_EQ(testing::ReadFile(dir / "out.bin"), before);
  // The differing copy is removed as well.
  EXPECT_EQ(dir.names(), (Lines{"out.bin", "source.bin"}));
  // The handler captures this test's locals, so it is removed.
  pump.onEveryPump(nullptr);
}

TEST_F(NetworkAdapterTest, EmptySourceIsCopiedWithoutProgress) {
  const std::string source = dir / "empty.in";
  testing::WriteFile(source, 0);
  EXPECT_TRUE(Copy(TEST_NETCARD_WRITE, source, dir / "empty.out"));
  // No progress status is sent for zero bytes.
  EXPECT_EQ(Events(), (Lines{Status("Test Write", "", "", 0), Completion("Test Write", TESTRES_OK)}));
  // Even a successful copy leaves no file at the destination name.
  EXPECT_EQ(dir.names(), Lines{"empty.in"});
}

TEST_F(NetworkAdapterTest, DestinationWithoutFolderGoesToTheCurrentFolder) {
  const std::string source = dir / "source.bin";
  testing::WriteFile(source, 1000);
  int openDuringCopy = 0;
  pump.post([&] { openDuringCopy = testing::OpenFilesIn(dir.path()); });
  // The current folder is switched to dir so "here.bin" resolves there, and restored straight
  // after the copy so later tests run in the folder they expect.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const bool result = Copy(TEST_NETCARD_READ, source, "here.bin");
  std::filesystem::current_path(previous);
  EXPECT_TRUE(result);
  EXPECT_EQ(openDuringCopy, 2) << "the source and the test's own copy";
  // Nothing is left in the current folder either.
  EXPECT_EQ(dir.names(), Lines{"source.bin"});
}

TEST_F(NetworkAdapterTest, PathsThatCannotBeUsedStopBeforeCopying) {
  testing::WriteFile(dir / "source.bin", 100);
  testing::WriteFile(dir / ".hidden", 100);
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    const char* what;
    std::string source;
    std::string destination;
  };
  // Each case is tried with both the read and the write test, which must reject it before any copy
  // starts.
  const Case cases[] = {
      {"source missing", dir / "nothing.bin", dir / "out.bin"},
      {"source empty", "", dir / "out.bin"},
      {"destination empty", dir / "source.bin", ""},
      {"destination folder missing", dir / "source.bin", dir / "no/such/out.bin"},
      {"source is a folder", dir / "folder", dir / "out.bin"},
      {"source is hidden", dir / ".hidden", dir / "out.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    journal.clear();
    EXPECT_FALSE(Copy(TEST_NETCARD_READ, c.source, c.destination));
    // The read test reports its comment and completion before the error status.
    EXPECT_EQ(Events(), (Lines{Status("Test Read", "", "", 0), Comment(std::string("Test Read - ") + kMissing),
                               Completion("Test Read", TESTRES_ERROR), Status("Test Read", "", kMissing, -1)}));
    journal.clear();
    EXPECT_FALSE(Copy(TEST_NETCARD_WRITE, c.source, c.destination));
    // The write test reports its error status before its comment and completion, the other way
    // round from the read test.
    EXPECT_EQ(Events(), (Lines{Status("Test Write", "", "", 0), Status("Test Write", "", kMissing, -1),
                               Comment(std::string("Test Write - ") + kMissing), Completion("Test Write", TESTRES_ERROR)}));
  }
  // Nothing was created or removed.
  EXPECT_EQ(dir.names(), (Lines{".hidden", "folder", "source.bin"}));
}

TEST_F(NetworkAdapterTest, CopyThatFailsReportsTheCopyError) {
  const std::string source = dir / "source.bin";
  testing::WriteFile(source, 100);
  std::filesystem::create_directory(dir / "folder");
  // A destination equal to the source and a folder path: both let the copy start and then fail.
  for (const std::string& destination : {source, dir / "folder/"}) {
    SCOPED_TRACE(destination);
    journal.clear();
    EXPECT_FALSE(Copy(TEST_NETCARD_WRITE, source, destination));
    // The test's words, then the reason the copy gave.
    const Lines events = Events();
    // The copy's reason is not fixed, so the text is taken from the error status itself: from the
    // prefix up to the last '|', which comes before the percent.
    ASSERT_EQ(events.size(), 4u);
    const std::string prefix = "Test Write error copying files: ";
    const std::string statusLine = events[1];
    const size_t at = statusLine.find(prefix);
    ASSERT_NE(at, std::string::npos) << statusLine;
    const std::string text = statusLine.substr(at, statusLine.rfind('|') - at);
    EXPECT_GT(text.size(), prefix.size() + 3) << "a reason follows";
    EXPECT_EQ(events, (Lines{Status("Test Write", "", "", 0), Status("Test Write", "", text, -1), Comment(text),
                             Completion("Test Write", TESTRES_ERROR)}));
  }
  // Copying onto the source left it at its full 100 bytes.
  EXPECT_EQ(testing::ReadFile(source).size(), 100u);
}

TEST_F(NetworkAdapterTest, AbortInsideTheProgressRoutineCancelsTheCopy) {
  const std::string source = dir / "source.bin";
  const std::string destination = dir / "out.bin";
  testing::WriteFile(source, kSourceBytes);
  testing::WriteFile(destination, 10, 1);
  const std::string before = testing::ReadFile(destination);
  // Pump 3 is the poll of the second progress call, after the first 64 KiB.
  pump.at(3, [this] { tester->AbortTest(); });

  EXPECT_FALSE(Copy(TEST_NETCARD_READ, source, destination));

  // Progress stops after the first piece; no later progress status comes out.
  EXPECT_EQ(Events(), (Lines{Status("Test Read", "", "", 0), Status("", "Total bytes transferred : 0", "", 0),
                             Status("", "Total bytes transferred : 65536", "", 44),
                             Completion("Test Read", TESTRES_ABORTED)}));
  // The abort also leaves the cancel flag raised.
  EXPECT_TRUE(tester->mvarblnCancel());
  // The destination is as it was and no piece of the copy is left behind.
  EXPECT_EQ(testing::ReadFile(destination), before);
  // Neither the destination nor any partial copy differs from before.
  EXPECT_EQ(dir.names(), (Lines{"out.bin", "source.bin"}));
}

TEST_F(NetworkAdapterTest, PauseInsideTheProgressRoutineHoldsTheCopy) {
  struct Case {
    const char* what;
    bool abortWhilePaused;
    int result;
  };
  // Each case gets a new folder and a new tester, because an abort lasts for the tester's life.
  for (const Case& c : {Case{"resumed", false, TESTRES_OK}, Case{"aborted while paused", true, TESTRES_ABORTED}}) {
    SCOPED_TRACE(c.what);
    testing::TempFolder files;
    const std::string source = files / "source.bin";
    testing::WriteFile(source, kSourceBytes);
    journal.clear();
    tester = std::make_shared<CNetworkAdapter>();
    tester->setEventSink(recorder);
    int waits = 0;
    // The pause runs at the first pump of the copy, before any progress status.
    pump.post([this] { tester->PauseTest(); });
    pump.onWait([&](int32_t) {
      // The third wait releases the copy, by resume or abort as the case asks.
      if (++waits != 3) return;
      journal.add("release");
      if (c.abortWhilePaused) tester->AbortTest(); else tester->ResumeTest();
    });

    EXPECT_EQ(Copy(TEST_NETCARD_WRITE, source, files / "out.bin"), c.result == TESTRES_OK);

    // Nothing moves while paused: the first progress report comes after the release.
    const Lines& lines = journal.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], Status("Test Write", "", "", 0));
    EXPECT_EQ(lines[1], "release");
    EXPECT_EQ(lines[2], Status("", "Total bytes transferred : 0", "", 0));
    EXPECT_EQ(lines.back(), Completion("Test Write", c.result));
    EXPECT_EQ(waits, 3);
    if (c.abortWhilePaused) {
      // Aborted: start, release, the 0-byte status and the completion.
      EXPECT_EQ(lines.size(), 4u);
      EXPECT_EQ(files.names(), Lines{"source.bin"});
    } else {
      // Resumed: start, release, the four progress statuses and the completion.
      EXPECT_EQ(lines.size(), 7u);
    }
    EXPECT_EQ(files.names(), Lines{"source.bin"});
    // The handler captures this iteration's locals, so it is removed.
    pump.onWait(nullptr);
  }
}

TEST_F(NetworkAdapterTest, CancelFlagWithoutAbortDoesNotPass) {
  const std::string source = dir / "source.bin";
  testing::WriteFile(source, kSourceBytes);
  // Only the cancel flag is raised, without AbortTest, at the poll of the second progress call.
  pump.at(3, [this] { tester->mvarblnCancel(true); });
  EXPECT_FALSE(Copy(TEST_NETCARD_READ, source, dir / "out.bin"));
  // The test still ends aborted and no destination file is made.
  EXPECT_EQ(journal.lines().back(), Completion("Test Read", TESTRES_ABORTED));
  EXPECT_FALSE(std::filesystem::exists(dir / "out.bin"));
  // The next test starts with the flag down again.
  journal.clear();
  // Same tester and paths: it passes, so the flag does not outlast the test it ended.
  EXPECT_TRUE(Copy(TEST_NETCARD_READ, source, dir / "out.bin"));
  EXPECT_FALSE(tester->mvarblnCancel());
  EXPECT_EQ(dir.names(), Lines{"source.bin"});
}

// ---------------------------------------------------------------- through the engine

class NetworkAdapterThroughEngine : public NetworkAdapterTest {
 protected:
  NetworkAdapterThroughEngine() {
    // The engine makes its testers through the factory, so the network adapter is installed there
    // first; the client recorder writes into the same journal as the tester recorder.
    InstallNetworkAdapterTester(TesterFactory::instance());
    engine = CTestMain::Create();
    engine->EventSink(&client);
  }
  testing::EngineRecorder client{journal};
  std::shared_ptr<CTestMain> engine;
};

TEST(NetworkAdapterFactory, LoadingTheLibraryInstallsTheTester) {
  // The factory already holds the tester without any install in this test.
  const auto tester = TesterFactory::instance().CreateNetworkAdapter();
  ASSERT_NE(tester, nullptr);
  EXPECT_NE(dynamic_cast<CNetworkAdapter*>(tester.get()), nullptr);
  // Each call makes a new tester.
  EXPECT_NE(tester, TesterFactory::instance().CreateNetworkAdapter());
}

TEST_F(NetworkAdapterThroughEngine, PingReadAndWriteReachTheClient) {
  const std::string source = dir / "source.bin";
  const std::string content = testing::WriteFile(source, kSourceBytes);
  // The write source does not exist, so the third test fails with kMissing.
  std::string readIn = source, readOut = dir / "read.bin", writeIn = dir / "missing.bin", writeOut = dir / "write.bin";
  // Every test gets all four paths; each uses only its own pair.
  engine->AddNETCARDSTest(TEST_NETCARD_PING, 3, 0, readIn, readOut, writeIn, writeOut);
  engine->AddNETCARDSTest(TEST_NETCARD_READ, 3, 0, readIn, readOut, writeIn, writeOut);
  engine->AddNETCARDSTest(TEST_NETCARD_WRITE, 3, 0, readIn, readOut, writeIn, writeOut);

  engine->ExecuteTests();

  // The engine passes on progress only once it has risen by 20 points; errors always.
  EXPECT_EQ(Events(), (Lines{Status("Test Ping", "Ping no: 1", "", 33), Status("Test Ping", "Ping no: 2", "", 67),
                             Status("Test Ping", "Ping no: 3", "", 100), Completion("Test Ping on eth0", TESTRES_OK),
                             Overall(33), Status("", "Total bytes transferred : 65536", "", 44),
                             Status("", "Total bytes transferred : 131072", "", 87),
                             Status("", "Total bytes transferred : 150000", "", 100), Completion("Test Read", TESTRES_OK),
                             Overall(67), Status("Test Write", "", kMissing, -1),
                             Comment(std::string("Test Write - ") + kMissing), Completion("Test Write", TESTRES_ERROR),
                             Overall(100)}));
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_OK);
  EXPECT_EQ(engine->Tests()->ItemByIdx(2)->result(), TESTRES_OK);
  EXPECT_EQ(engine->Tests()->ItemByIdx(3)->result(), TESTRES_ERROR);
  // Only the source remains: the read's copy is removed and the write never made one.
  EXPECT_EQ(dir.names(), Lines{"source.bin"});
  EXPECT_EQ(nic().pings.size(), 3u);
}

// The figure the client sees last is the whole file, also when its size is no multiple of
// the copy's piece: 20,000,000 bytes used to end at 19,922,944.
TEST_F(NetworkAdapterThroughEngine, TheLastFigureIsEveryByteCopied) {
  const std::string source = dir / "source.bin";
  testing::WriteFile(source, 20000000);
  std::string readIn = source, readOut = dir / "read.bin", none;
  engine->AddNETCARDSTest(TEST_NETCARD_READ, 0, 0, readIn, readOut, none, none);

  engine->ExecuteTests();

  // The first figure relayed is the first at 20% or more: 60 pieces of 65536 are 3932160 bytes,
  // 19.66%, which rounds to 20; 59 pieces give only 19.
  EXPECT_EQ(Events(), (Lines{Status("", "Total bytes transferred : 3932160", "", 20),
                             Status("", "Total bytes transferred : 7929856", "", 40),
                             Status("", "Total bytes transferred : 11927552", "", 60),
                             Status("", "Total bytes transferred : 15925248", "", 80),
                             Status("", "Total bytes transferred : 20000000", "", 100),
                             Completion("Test Read", TESTRES_OK), Overall(100)}));
}

TEST_F(NetworkAdapterThroughEngine, AbortFromInsideACopyEndsTheRun) {
  const std::string source = dir / "source.bin";
  testing::WriteFile(source, kSourceBytes);
  std::string readIn = source, readOut = dir / "read.bin", none;
  engine->AddNETCARDSTest(TEST_NETCARD_READ, 0, 0, readIn, readOut, none, none);
  engine->AddNETCARDSTest(TEST_NETCARD_PING, 3, 0, readIn, readOut, none, none);
  // The engine pumps once before the test; pump 4 is the poll of the second progress call.
  pump.at(4, [this] { engine->AbortTests(); });

  engine->ExecuteTests();

  // Only the 44% status rises enough to be relayed before the abort; overall 50 is one of two
  // tests; the ping test never runs and completes aborted under the engine's name for it.
  EXPECT_EQ(Events(), (Lines{Status("", "Total bytes transferred : 65536", "", 44),
                             Completion("Test Read", TESTRES_ABORTED), Overall(50),
                             Completion("Network Adapter Test - Ping", TESTRES_ABORTED)}));
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_ABORTED);
  EXPECT_EQ(engine->Tests()->ItemByIdx(2)->result(), TESTRES_ABORTED);
  // The read's destination never appears.
  EXPECT_FALSE(std::filesystem::exists(readOut));
  // The ping test sent no echo.
  EXPECT_TRUE(nic().pings.empty());
}

}  // namespace
}  // namespace hvxtest
