// HalvexRemoteClient as a program: it refuses to listen beyond this computer without --allow,
// memory it needed for large frames is given back afterwards, and a file-size limit fails a
// line of a batch log without ending the program.
#include <QTcpServer>
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "remote_codec/messages.h"
#include "runtime/date.h"
#include "testlib/log/log_lines.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/tested_computer.h"
#include "tests/support/temp_folder.h"

namespace hvx::remoteclient {
namespace {

namespace k = remote_codec;
using desk::remote::testing::FaultPeer;
using desk::remote::testing::le;
using desk::remote::testing::pumpUntil;
using desk::remote::testing::str;
using desk::remote::testing::operator+;

using desk::remote::testing::freePort;
using desk::remote::testing::TestedComputer;

TEST(TestedProgram, ListeningBeyondThisComputerNeedsAllow) {
  struct Case {
    QStringList args;
    const char* says;
  };
  const Case cases[] = {
      {{"--listen", "5001", "--bind", "0.0.0.0"}, "name the controllers that may connect with --allow"},
      {{"--listen", "5001", "--bind", "::"}, "name the controllers that may connect with --allow"},
      {{"--listen", "5001", "--bind", "0.0.0.0", "--allow", "192.0.2.1,nowhere"}, "--allow needs IPv4 or IPv6"},
      {{"--connect", "127.0.0.1:5001", "--allow", "127.0.0.1"}, "--allow belongs to --listen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    TestedComputer p;
    ASSERT_TRUE(p.start(c.args));
    ASSERT_TRUE(p.finished(20000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_NE(p.output().find(c.says), std::string::npos) << p.output();
  }
  TestedComputer help;
  ASSERT_TRUE(help.start({"--help"}));
  ASSERT_TRUE(help.finished(20000));
  EXPECT_NE(help.output().find("--allow ADDRESS[,ADDRESS...]"), std::string::npos) << help.output();
}

// Twenty frames of 16 MiB each, then the resident size is measured again.
TEST(TestedProgram, MemoryForLargeFramesIsGivenBack) {
  TestedComputer p;
  p.measureMemory();
  const uint16_t port = freePort();
  ASSERT_TRUE(p.start({"--listen", QString::number(port)}));
  ASSERT_TRUE(p.saw("listening on", 20000)) << p.output();

  FaultPeer controller;
  ASSERT_TRUE(controller.connectTo(port));
  controller.send(k::kMsgConnectRequest, str("controller"));
  ASSERT_TRUE(pumpUntil([&] { return !controller.bodiesOf(k::kMsgConnectResponse).empty(); }, 20000));
  // One small exchange first, so everything a frame needs at all is already in place.
  controller.send(k::kMsgStatusRequest, le({0}));
  ASSERT_TRUE(pumpUntil([&] { return controller.bodiesOf(k::kMsgStatusResponse).size() == 1; }, 20000));
  const long before = p.residentKiB();
  ASSERT_GT(before, 0);

  const std::vector<uint8_t> big = le({0}) + std::vector<uint8_t>(16u * 1024u * 1024u - 4u, 0x5A);
  for (int i = 0; i < 20; ++i) {
    controller.send(k::kMsgStatusRequest, big);
    ASSERT_TRUE(pumpUntil([&] { return controller.bodiesOf(k::kMsgStatusResponse).size() == 2u + i; }, 60000))
        << "frame " << i;
  }
  const long after = p.residentKiB();
  // A frame passes through a few copies of itself; none of them may stay once it is answered.
  std::cout << "resident before " << before << " KiB, after " << after << " KiB" << std::endl;
  EXPECT_LT(after - before, 12 * 1024) << "resident before " << before << " KiB, after " << after << " KiB";
}

// Under a file-size limit (ulimit -f) a batch log's line that would pass it is cut short there and
// not written further: the program says why ("File too large"), the run ends as it would, and the
// controller's link goes on. The log is one of ours, a little under the limit.
TEST(TestedProgram, AFileSizeLimitFailsALineAndTheLinkGoesOn) {
  testsupport::TempFolder data("hvx-tested-size-limit");
  const hvx::DateTime at{2024, 3, 7, 14, 5, 9};
  std::string log;
  while (log.size() < 4096) log += hvxtest::sessionLogResultLine("Memory", "OK", at, at) + "\r\n\r\n";
  const std::string path = data.path() + "/RemoteLogs/log.txt";
  testsupport::WriteFile(path, log);
  TestedComputer p("", {{"HVX_DATA_DIR", QString::fromStdString(data.path())}});
  p.limitFileSize(log.size() + 20);
  const uint16_t port = freePort();
  ASSERT_TRUE(p.start({"--listen", QString::number(port)}));
  ASSERT_TRUE(p.saw("listening on", 20000)) << p.output();

  FaultPeer controller;
  controller.onFrame = [&](const FaultPeer::Frame& f) {
    if (f.first == k::kMsgServerRequest) controller.send(k::kMsgServerResponse, le({3, 2}));
  };
  ASSERT_TRUE(controller.connectTo(port));
  controller.send(k::kMsgConnectRequest, str("controller"));
  ASSERT_TRUE(pumpUntil([&] { return !controller.bodiesOf(k::kMsgConnectResponse).empty(); }, 20000));
  // One quick test that fails at once: a network copy from a file that is not there.
  const std::string missing = data.path() + "/missing.bin";
  controller.send(k::kMsgBatchTestRequest, le({1, 1}) + str("log.txt") + le({0}) + le({1}) +
                                               desk::remote::testing::copyRecord(2, missing, missing));
  ASSERT_TRUE(pumpUntil([&] { return !controller.bodiesOf(k::kMsgBatchTestResponse).empty(); }));
  controller.send(k::kMsgExecRequest, {0});
  ASSERT_TRUE(pumpUntil([&] { return controller.bodiesOf(k::kMsgExecResponse).size() >= 2; })) << p.output();
  EXPECT_TRUE(p.saw("   batch log not written: cannot write " + path + ": File too large")) << p.output();
  const std::size_t answered = controller.bodiesOf(k::kMsgStatusResponse).size();
  controller.send(k::kMsgStatusRequest, le({0}));
  EXPECT_TRUE(pumpUntil([&] { return controller.bodiesOf(k::kMsgStatusResponse).size() > answered; }))
      << "the link did not go on: " << p.output();
  EXPECT_TRUE(controller.connected());
  EXPECT_EQ(testsupport::ReadFile(path).size(), log.size() + 20) << "the line is cut at the limit";
}

}  // namespace
}  // namespace hvx::remoteclient
