// HalvexRemoteClient as a program: it refuses to listen beyond this computer without --allow,
// and memory it needed for large frames is given back afterwards.
#include <QTcpServer>
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "remote_codec/messages.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/tested_computer.h"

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

}  // namespace
}  // namespace hvx::remoteclient
