// The connection controller against a scripted tested computer on loopback: the handshake and
// its version verdicts, answers that are late, unasked, silent or hostile, a link that breaks,
// run-state queries, one peer at a time and the server's closing of a link.
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include "desk/remote/cremote.h"
#include "remote_codec/messages.h"
#include "desk/remote/remote_mode.h"
#include "desk/remote/remote_mode_batch_link.h"
#include "desk/testrun/launch/test_builder.h"
#include "platform/fakes/recording_ui.h"
#include "runtime/clock.h"
#include "runtime/error.h"
#include "tests/desk_remote/deadline_rounds.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/ignoring_test_builder.h"
#include "tests/desk_remote/warp_clock.h"

using hvx::remote_codec::CTestRequestMsg;
using hvx::remote_codec::ITestBuilder;
using hvx::remote_codec::kControllerVersion;
using enum hvx::remote_codec::RemoteMsgType;
using enum hvx::remote_codec::RemoteTestRecordKind;

namespace hvx::desk::remote {
namespace {

using namespace testing;
using platform::MessageResult;

struct RecordingWindow : IRemoteWindow {
  void UpdateRemoteControls() override { ++updates; }
  void SetComponentXml(const std::string& xml) override { strXML = xml; }
  void EnableStatusTimer(bool enabled) override { statusTimerRestarts += enabled ? 1 : 0; }
  void ArmServerRequestTimer() override { ++serverRequestTimers; }
  void ArmActionTimer() override { ++actionTimers; }
  void UpdateProcessorMenu() override { ++processorMenuUpdates; }
  std::string ComputerName() override { return "controller"; }
  int updates = 0, statusTimerRestarts = 0, serverRequestTimers = 0, actionTimers = 0, processorMenuUpdates = 0;
  std::string strXML;
};

// A controller in client mode and a tested computer that answers the handshake.
class Controller : public ::testing::Test {
 protected:
  void SetUp() override {
    setClock(&clock);
    port = peer.listen();
    peer.onFrame = [this](const FaultPeer::Frame& f) {
      if (f.first == kMsgConnectRequest) peer.send(kMsgConnectResponse, le({0, 0, 0}) + str("tested-pc"));
      if (f.first == kMsgRegistration) peer.send(kMsgRegistration, le({1, version}));
      if (script) script(f);
    };
    mode.gobjRemote().setWindow(&window);
    mode.gobjRemote().SocketRunMode(kClientMode);
    mode.gobjRemote().ServerAddress("127.0.0.1");
    mode.gobjRemote().ServerPort(port);
  }
  void TearDown() override {
    mode.gobjRemote().StopRemote();
    setClock(nullptr);
  }
  bool connect() { return mode.gobjRemote().StartRemote(); }
  CRemote& remote() { return mode.gobjRemote(); }

  WarpClock clock;
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi{ui};
  FaultPeer peer;
  uint16_t port = 0;
  int32_t version = kControllerVersion;
  std::function<void(const FaultPeer::Frame&)> script;
  RecordingWindow window;
  RemoteMode mode;
};

TEST_F(Controller, VersionHandshakeVerdicts) {
  struct {
    int32_t version;
    std::vector<MessageResult> answers;
    bool connected;
    const char* box;
  } cases[] = {
      {kControllerVersion, {}, true, nullptr},
      {static_cast<int32_t>(0x80000000u | kControllerVersion), {}, true, nullptr},
      {kControllerVersion - 1, {}, false,
       "The HalvexRemoteClient version is incompatible with this Halvex Pro with Quorvane version."},
      {kControllerVersion + 1, {MessageResult::kNo}, false,
       "The Client version and Controller version are different. Do you want to continue ?"},
      {kControllerVersion + 1, {MessageResult::kYes}, true,
       "The Client version and Controller version are different. Do you want to continue ?"},
  };
  for (const auto& c : cases) {
    version = c.version;
    const std::size_t boxes = ui.messageBoxes().size();
    for (MessageResult a : c.answers) ui.answerNext(a);
    EXPECT_EQ(connect(), c.connected) << std::hex << c.version;
    EXPECT_EQ(remote().ConnectionStatus() == kConnected, c.connected);
    if (c.box) {
      ASSERT_EQ(ui.messageBoxes().size(), boxes + 1);
      EXPECT_EQ(ui.messageBoxes().back().text, c.box);
      // Going on with another version removes nothing: its question keeps Yes as its default.
      EXPECT_EQ(ui.messageBoxes().back().opensOn, c.answers.empty() ? MessageResult::kOk : MessageResult::kYes);
    } else {
      EXPECT_EQ(ui.messageBoxes().size(), boxes);
    }
    if (c.connected) EXPECT_EQ(remote().PeerName(), "tested-pc");
    else EXPECT_EQ(remote().ConnectionStatus(), kDisconnected) << "a failed handshake closes the link";
    remote().StopRemote();
  }
  // The connect request carried this computer's name.
  ASSERT_FALSE(peer.bodiesOf(kMsgConnectRequest).empty());
  EXPECT_EQ(peer.bodiesOf(kMsgConnectRequest).front(), str("controller"));
}

TEST_F(Controller, RefusedConnectionEndsTheStartAtOnce) {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const uint16_t closed = probe.serverPort();
  probe.close();
  remote().ServerPort(closed);
  EXPECT_FALSE(connect());
  EXPECT_NE(remote().ConnectionStatus(), kConnected);
}

TEST_F(Controller, SilenceLateAndUnaskedAnswers) {
  ASSERT_TRUE(connect());
  // Unasked answers wake nobody and store nothing.
  const int restarts = window.statusTimerRestarts;
  peer.send(kMsgComInfoResponse, le({3, 0}) + str("<unasked/>"));
  peer.send(kMsgDriveResponse, le({4}));
  peer.send(kMsgCoreResponse, le({64}));
  ASSERT_TRUE(pumpUntil([&] { return window.statusTimerRestarts >= restarts + 3; }));
  EXPECT_EQ(window.strXML, "");

  // A silent tested computer: the query gives 0 when its time is up.
  int32_t cores = 77;
  clock.fastForward([&] { remote().GetCoreCount(cores); });
  EXPECT_EQ(cores, 0);
  // Its late answer (64) arrives while the next question waits; only the answer to that
  // question (8) counts.
  script = [&](const FaultPeer::Frame& f) {
    if (f.first == kMsgCoreRequest) {
      peer.send(kMsgCoreResponse, le({64}));
      peer.send(kMsgCoreResponse, le({8}));
    }
  };
  remote().GetCoreCount(cores);
  EXPECT_EQ(cores, 8);

  // A late description never fills the page asked next.
  clock.fastForward([&] { EXPECT_EQ(mode.RequestComponentXml(1), std::nullopt); });
  script = [&](const FaultPeer::Frame& f) {
    if (f.first == kMsgComInfoRequest) {
      peer.send(kMsgComInfoResponse, le({1, 0}) + str("<late/>"));
      peer.send(kMsgComInfoResponse, le({2, 0}) + str("<processor/>"));
    }
  };
  EXPECT_EQ(mode.RequestComponentXml(2), std::optional<std::string>("<processor/>"));
}

// The batch window's route: one processor test for two passes goes out as a single batch
// request carrying the passes, the log options as the wire's truth values and both records.
TEST_F(Controller, BatchGoesOutAsOneBatchRequest) {
  RemoteModeBatchLink link(mode);
  EXPECT_FALSE(link.connected());
  ASSERT_TRUE(connect());
  EXPECT_TRUE(link.connected());
  script = [&](const FaultPeer::Frame& f) {
    if (f.first == kMsgBatchTestRequest) peer.send(kMsgBatchTestResponse, le({0}));
  };
  const std::vector<uint8_t> mask{1, 1, 0};
  struct {
    BatchRequestSettings settings;
    std::vector<uint8_t> options;   // what precedes the records on the wire
  } cases[] = {
      {{2, true, "/var/tmp/batch.log", true}, le({2, -1}) + str("/var/tmp/batch.log") + le({-1})},
      {{2, true, "/var/tmp/batch.log", false}, le({2, -1}) + str("/var/tmp/batch.log") + le({0})},
      {{2, false, "", false}, le({2, 0}) + str("") + le({0})},
  };
  for (const auto& c : cases) {
    std::unique_ptr<ITestBuilder> request = link.newTestRequest();
    ASSERT_NE(request, nullptr);
    CTestRequestMsg expected;
    for (int32_t pass = 0; pass < 2; ++pass) {
      request->AddCPUTest(pass, 1, 100000, 2, mask);
      expected.AddCPUTest(pass, 1, 100000, 2, mask);
    }
    expected.Build();
    const std::vector<uint8_t> records = expected.Msg()->Payload();
    // Two records, the first a processor one.
    ASSERT_GE(records.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(records.begin(), records.begin() + 8), le({2, kRecordCpu}));

    const std::size_t before = peer.bodiesOf(kMsgBatchTestRequest).size();
    EXPECT_TRUE(link.sendBatch(c.settings, *request)) << c.settings.FileName;
    const auto bodies = peer.bodiesOf(kMsgBatchTestRequest);
    ASSERT_EQ(bodies.size(), before + 1);
    EXPECT_EQ(bodies.back(), c.options + records) << c.settings.Rewrite;
  }

  // No answer within its time: the send is reported as failed.
  script = nullptr;
  std::unique_ptr<ITestBuilder> request = link.newTestRequest();
  request->AddKeyboardTest();
  clock.fastForward([&] { EXPECT_FALSE(link.sendBatch({1, false, "", false}, *request)); });

  // A builder that is not the link's own request is never sent.
  IgnoringTestBuilder foreign;
  const std::size_t sent = peer.bodiesOf(kMsgBatchTestRequest).size();
  EXPECT_FALSE(link.sendBatch({1, false, "", false}, foreign));
  // A request sent now reaches the peer after anything sent before it.
  script = [&](const FaultPeer::Frame& f) {
    if (f.first == kMsgCoreRequest) peer.send(kMsgCoreResponse, le({2}));
  };
  int32_t cores = 0;
  remote().GetCoreCount(cores);
  EXPECT_EQ(cores, 2);
  EXPECT_EQ(peer.bodiesOf(kMsgBatchTestRequest).size(), sent);
}

// Counts beyond what a computer really has read as malformed answers: nothing is taken.
TEST_F(Controller, HostileCountsAndMasksAreRefused) {
  ASSERT_TRUE(connect());
  script = [&](const FaultPeer::Frame& f) {
    if (f.first == kMsgNetcardRequest) peer.send(kMsgNetcardResponse, le({0x7FFFFFFF}) + str("eth0") + le({1}));
    if (f.first == kMsgCoreRequest) peer.send(kMsgCoreResponse, le({0x7FFFFFFF}));
    if (f.first == kMsgDriveRequest) peer.send(kMsgDriveResponse, le({-1}));
  };
  int32_t count = -5;
  remote().GetNetCardsCount(count);
  EXPECT_EQ(count, 0);
  std::vector<std::string> names{"old"};
  std::vector<int32_t> types{7};
  remote().GetNetCards(names, types);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(types.empty());
  int32_t cores = 5;
  remote().GetCoreCount(cores);
  EXPECT_EQ(cores, 0);
  int32_t drives = 5;
  remote().GetDrives(3, drives);
  EXPECT_EQ(drives, 0) << "a drive beyond Z: does not exist";
}

TEST_F(Controller, BrokenFramesDropTheLinkAndEndThePendingWait) {
  const std::pair<const char*, QByteArray> faults[] = {
      {"bad magic", QByteArray("XXXX\x07\0\0\0\x01\0\0\0\0", 13)},
      {"zero length", QByteArray("HVXR\x07\0\0\0\0\0\0\0", 12)},
      {"huge length", QByteArray("HVXR\x07\0\0\0\xFF\xFF\xFF\xFF", 12)},
      {"just above the limit", QByteArray("HVXR\x07\0\0\0\x01\0\0\x01", 12)},
  };
  for (const auto& [name, bytes] : faults) {
    ASSERT_TRUE(connect()) << name;
    const int armed = window.actionTimers;
    script = [&, bytes = bytes](const FaultPeer::Frame& f) {
      if (f.first == kMsgCoreRequest) peer.sendRaw(bytes);
    };
    int32_t cores = 5;
    // The clock stands still while the answer is awaited, so only the end of the link can end
    // the wait; should it not, the clock runs again after a minute and the wait runs out.
    bool ranOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      ranOut = true;
      clock.setSpeed(50);
    });
    clock.setSpeed(0);
    guard.start(60000);
    remote().GetCoreCount(cores);
    guard.stop();
    clock.setSpeed(1);
    EXPECT_FALSE(ranOut) << name << ": the wait ends with the link, not at its time-out";
    EXPECT_EQ(cores, 0) << name;
    EXPECT_EQ(window.actionTimers, armed + 1) << name << ": client mode stops a second later";
    EXPECT_FALSE(remote().client()->lastError().empty()) << name;
    remote().ExecuteAction();
    EXPECT_EQ(remote().ConnectionStatus(), kDisconnected) << name;
    EXPECT_EQ(remote().RemoteRunStatus(), 0) << name;
    script = nullptr;
  }
}

TEST_F(Controller, RemoteRunEndsWithAnErrorWhenThePeerDrops) {
  ASSERT_TRUE(connect());
  // What a link sent before it ended ends with it, so the peer drops only once the controller
  // has read that the run started and waits for its end.
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!remote().event().awaits(kMsgExecResponse, 1)) return;
    watch.stop();
    peer.drop();
  });
  script = [&](const FaultPeer::Frame& f) {
    if (f.first == kMsgExecRequest) {
      peer.send(kMsgExecResponse, le({0}));
      peer.send(kMsgTestResponse, le({3, 40}));
      watch.start();
    }
  };
  try {
    mode.runRemoteTests();
    ADD_FAILURE() << "a run whose link dropped must end with an error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.description(), "The connection to the tested computer was lost before the test run ended.");
  }
  EXPECT_EQ(remote().RunState(), 2);
}

TEST_F(Controller, RunStateQueries) {
  ASSERT_TRUE(connect());
  auto query = [&] {
    const std::size_t before = peer.bodiesOf(kMsgServerResponse).size();
    peer.send(kMsgServerRequest, le({3}));
    EXPECT_TRUE(pumpUntil([&] { return peer.bodiesOf(kMsgServerResponse).size() > before; }));
    return peer.bodiesOf(kMsgServerResponse).back();
  };
  EXPECT_EQ(query(), le({3, 0})) << "before any run";
  remote().RunTests();
  remote().ResumeTests();
  EXPECT_EQ(query(), le({3, 4}));
  EXPECT_EQ(remote().RunState(), 2) << "a resume is told once";
  EXPECT_EQ(query(), le({3, 2}));
  remote().PauseTests();
  EXPECT_EQ(query(), le({3, 3}));
  EXPECT_EQ(query(), le({3, 3}));

  // An abort that has been told ends the wait for the run's end.
  remote().AbortTests();
  bool ended = false;
  QTimer::singleShot(50, [&] { peer.send(kMsgServerRequest, le({3})); });
  ended = remote().event().WaitForEvent(kMsgExecResponse, 1, CEvent::kNoLimit);
  EXPECT_TRUE(ended);
  EXPECT_EQ(query(), le({3, 5}));

  // Server requests 0-2 arm the server-request timer; types the controller only sends are
  // ignored but still restart the keep-alive interval.
  const int restarts = window.statusTimerRestarts;
  peer.send(kMsgServerRequest, le({1}));
  peer.send(kMsgExecRequest, {0});
  peer.send(kMsgStatusRequest, le({0}));
  ASSERT_TRUE(pumpUntil([&] { return window.statusTimerRestarts >= restarts + 3; }));
  EXPECT_EQ(window.serverRequestTimers, 1);
  EXPECT_EQ(remote().ServerRequestSubType(), 1);
}

struct RecordingReports : IRemoteTestReports {
  void TestStatusInformation(const std::string& name, const std::string& parameters, const std::string& log,
                             int32_t) override {
    lines.push_back(name);
    lines.push_back(parameters);
    lines.push_back(log);
  }
  void TestCompletion(const std::string& name, int32_t) override { lines.push_back(name); }
  void SetOverallProgress(int32_t) override {}
  void BatchLogMissedLines(const remote_codec::BatchLogMissedLines& missed) override {
    lines.push_back(missed.path);
    lines.push_back(missed.reason);
  }
  std::vector<std::string> lines;
};

// A tested computer's texts reach the caption, the tree root, the adapter list and the logs
// cut to a computer name's or a log line's length.
TEST_F(Controller, HugeStringsFromThePeerAreCapped) {
  const std::string huge(1000000, 'n');
  peer.onFrame = [&](const FaultPeer::Frame& f) {
    if (f.first == kMsgConnectRequest) peer.send(kMsgConnectResponse, le({0, 0, 0}) + str(huge));
    if (f.first == kMsgRegistration) peer.send(kMsgRegistration, le({1, version}));
    if (f.first == kMsgNetcardRequest) peer.send(kMsgNetcardResponse, le({1}) + str(huge.substr(0, 20000)) + le({6}));
  };
  ASSERT_TRUE(connect());
  EXPECT_EQ(remote().PeerName(), huge.substr(0, 252) + "...");
  int32_t count = 0;
  remote().GetNetCardsCount(count);
  ASSERT_EQ(count, 1);
  std::vector<std::string> names;
  std::vector<int32_t> types;
  remote().GetNetCards(names, types);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].size(), 255u);

  RecordingReports reports;
  remote().setTestReports(&reports);
  peer.send(kMsgTestResponse, le({1}) + str(huge) + str("p") + str(huge) + le({50}));
  peer.send(kMsgTestResponse, le({2}) + str(huge) + le({0}));
  // A status that tells a line the tested computer's batch log missed: its path and reason too.
  peer.send(kMsgTestResponse, le({1}) + str("") + str("") + str("missed") + le({-1, remote_codec::kMissedLinesNotice}) +
                                  str(huge) + str(huge) + le({0}));
  ASSERT_TRUE(pumpUntil([&] { return reports.lines.size() == 9; }));
  remote().setTestReports(nullptr);
  EXPECT_EQ(reports.lines[1], "p");
  EXPECT_EQ(reports.lines[6], "missed");
  for (std::size_t i : {0u, 2u, 3u, 7u, 8u}) {
    EXPECT_EQ(reports.lines[i].size(), 65536u);
    EXPECT_EQ(reports.lines[i].substr(65533), "...");
  }
}

TEST(ControllerServer, OnePeerAtATimeAndClosingDropsIt) {
  WarpClock clock;
  setClock(&clock);
  RemoteMode mode;
  RecordingWindow window;
  CRemote& remote = mode.gobjRemote();
  remote.setWindow(&window);
  remote.ListenAddress("127.0.0.1");
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  remote.ServerPort(probe.serverPort());
  probe.close();
  ASSERT_TRUE(remote.StartRemote());
  EXPECT_EQ(remote.ConnectionStatus(), kListening);

  // A tested computer asks to be connected, then answers the connect request.
  FaultPeer first, second;
  first.onFrame = [&](const FaultPeer::Frame& f) {
    if (f.first == kMsgConnectRequest) first.send(kMsgConnectResponse, le({0, 0, 0}) + str("tested-pc"));
    if (f.first == kMsgRegistration) first.send(kMsgRegistration, le({1, kControllerVersion}));
  };
  ASSERT_TRUE(first.connectTo(static_cast<uint16_t>(remote.ServerPort())));
  first.send(kMsgServerRequest, le({0}));
  ASSERT_TRUE(pumpUntil([&] { return remote.ConnectionStatus() == kConnecting; }));
  ASSERT_TRUE(remote.SoftConnect());
  second.connectTo(static_cast<uint16_t>(remote.ServerPort()));
  second.send(kMsgServerRequest, le({0}));
  EXPECT_TRUE(pumpUntil([&] { return !second.connected(); })) << "a second tested computer is turned away";
  EXPECT_TRUE(second.received().empty());
  EXPECT_TRUE(first.connected());

  // Close Connection asks the tested computer to leave and drops it if it stays.
  EXPECT_TRUE(remote.CloseConnectionServer());
  EXPECT_EQ(remote.ConnectionStatus(), kListening);
  EXPECT_TRUE(pumpUntil([&] { return !first.bodiesOf(kMsgServerResponse).empty(); }));
  EXPECT_EQ(first.bodiesOf(kMsgServerResponse).front(), le({2, 0}));
  EXPECT_TRUE(pumpUntil([&] { return !first.connected(); })) << "the accepted socket is closed after the grace";
  EXPECT_TRUE(remote.StopRemote());
  EXPECT_EQ(remote.ConnectionStatus(), kDisconnected);
  EXPECT_FALSE(remote.RestartRemote()) << "nothing to stop, so nothing starts";
  setClock(nullptr);
}

// In server mode a socket that never speaks, a tested computer that never completes the
// connect exchange, or one that stops in the middle of a frame, gives the slot back after the
// time-out; the next one is served. Each drop is waited for, and must not have come before its
// time-out ran.
TEST(ControllerServer, SilentAndStalledPeersAreDroppedAndTheNextIsServed) {
  WarpClock clock;
  setClock(&clock);
  RemoteMode mode;
  RecordingWindow window;
  CRemote& remote = mode.gobjRemote();
  remote.setWindow(&window);
  remote.ListenAddress("127.0.0.1");
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  remote.ServerPort(probe.serverPort());
  probe.close();
  ASSERT_TRUE(remote.StartRemote());
  constexpr int kSilentMs = 300;
  remote.server()->SetTimeouts(kSilentMs, kSilentMs);
  const auto port = static_cast<uint16_t>(remote.ServerPort());

  // A socket that says nothing is not a tested computer yet: the caption stays at listening.
  // The server starts the deadline when it accepts the peer, after this timer has started.
  QElapsedTimer since;
  since.start();
  FaultPeer silent;
  ASSERT_TRUE(silent.connectTo(port));
  ASSERT_TRUE(pumpUntil([&] { return remote.server()->waitingPeers() == 1; }));
  EXPECT_EQ(remote.ConnectionStatus(), kListening);
  EXPECT_TRUE(pumpUntil([&] { return !silent.connected(); }));
  EXPECT_GE(since.elapsed(), earliestFiring(kSilentMs)) << "not dropped before its time";

  // One that asks to be connected and then never answers the connect request.
  since.restart();
  FaultPeer mute;
  ASSERT_TRUE(mute.connectTo(port));
  mute.send(kMsgServerRequest, le({0}));
  ASSERT_TRUE(pumpUntil([&] { return remote.ConnectionStatus() == kConnecting; }));
  EXPECT_TRUE(pumpUntil([&] { return !mute.connected(); }));
  EXPECT_GE(since.elapsed(), earliestFiring(kSilentMs)) << "not dropped before its time";
  EXPECT_TRUE(pumpUntil([&] { return remote.ConnectionStatus() == kListening; }));

  // A peer that answers the connect request keeps its link once the deadline has passed: the
  // deadline is waited out, in rounds until the machine was quick enough to connect in time.
  std::unique_ptr<FaultPeer> real;
  ASSERT_TRUE(inRounds(3000, [&](int answerMs) {
    remote.server()->SetTimeouts(answerMs, kSilentMs);
    real = std::make_unique<FaultPeer>();
    real->onFrame = [peer = real.get()](const FaultPeer::Frame& f) {
      if (f.first == kMsgConnectRequest) peer->send(kMsgConnectResponse, le({0, 0, 0}) + str("tested-pc"));
      if (f.first == kMsgRegistration) peer->send(kMsgRegistration, le({1, kControllerVersion}));
      if (f.first == kMsgCoreRequest) peer->send(kMsgCoreResponse, le({4}));
    };
    since.restart();
    EXPECT_TRUE(real->connectTo(port));
    real->send(kMsgServerRequest, le({0}));
    const bool connected = pumpUntil([&] { return remote.ConnectionStatus() == kConnecting; }) && remote.SoftConnect();
    if (!inTime(since, answerMs)) {
      real.reset();
      EXPECT_TRUE(pumpUntil([&] { return remote.ConnectionStatus() == kListening; }));
      return Round::kTooSlow;
    }
    EXPECT_TRUE(connected) << "refused although it answered in time";
    pumpUntil([&] { return since.elapsed() > answerMs + answerMs / 2; }, 2 * answerMs);
    // An answer that comes back shows the link is still there.
    int32_t cores = 0;
    remote.GetCoreCount(cores);
    EXPECT_EQ(cores, 4) << "a peer that answered the connect request keeps its link";
    EXPECT_TRUE(real->connected());
    EXPECT_EQ(remote.ConnectionStatus(), kConnected);
    return Round::kDone;
  })) << "not once connected before the deadline, even the longest";

  // Half a frame, then nothing.
  since.restart();
  real->sendRaw(QByteArray("HVXR\x16\0\0\0\x64\0\0\0abc", 15));
  EXPECT_TRUE(pumpUntil([&] { return !real->connected(); }));
  EXPECT_GE(since.elapsed(), earliestFiring(kSilentMs)) << "not dropped before its time";
  EXPECT_TRUE(pumpUntil([&] { return remote.ConnectionStatus() == kListening; }));
  remote.StopRemote();
  setClock(nullptr);
}

TEST(ControllerModes, StartWhileStartedAndModeChangesCloseTheRealSocket) {
  RemoteMode mode;
  CRemote& remote = mode.gobjRemote();
  remote.ListenAddress("127.0.0.1");
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const int32_t port = probe.serverPort();
  probe.close();
  remote.ServerPort(port);
  ASSERT_TRUE(remote.StartRemote());
  // Starting again stops the old listener first, so the port is free for the new one.
  ASSERT_TRUE(remote.StartRemote());
  // The run-mode dialog switches to client mode while the server runs: Stop still closes the
  // server that exists.
  remote.SocketRunMode(kClientMode);
  EXPECT_TRUE(remote.StopRemote());
  EXPECT_EQ(remote.server(), nullptr);
  QTcpServer again;
  EXPECT_TRUE(again.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) << "the port was released";
}

}  // namespace
}  // namespace hvx::desk::remote
