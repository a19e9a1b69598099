// HalvexRemoteClient as a program: it refuses to listen beyond this computer without --allow,
// and memory it needed for large frames is given back afterwards.
#include <QProcess>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>

#include "remote_codec/messages.h"
#include "tests/desk_remote/fault_peer.h"

namespace hvx::remoteclient {
namespace {

namespace k = remote_codec;
using desk::remote::testing::FaultPeer;
using desk::remote::testing::le;
using desk::remote::testing::pumpUntil;
using desk::remote::testing::str;
using desk::remote::testing::operator+;

QString program() {
  const char* dir = std::getenv("HVX_BIN_DIR");
  return QString::fromStdString(std::string(dir ? dir : ".") + "/HalvexRemoteClient");
}

using desk::remote::testing::freePort;

// Resident memory of a process in KiB, from /proc/PID/status.
long residentKiB(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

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
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program(), c.args);
    ASSERT_TRUE(p.waitForFinished(20000));
    const std::string out = p.readAll().toStdString();
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
  QProcess help;
  help.start(program(), {"--help"});
  ASSERT_TRUE(help.waitForFinished(20000));
  EXPECT_NE(help.readAllStandardOutput().indexOf("--allow ADDRESS[,ADDRESS...]"), -1);
}

// Twenty frames of 16 MiB each, then the resident size is measured again.
TEST(TestedProgram, MemoryForLargeFramesIsGivenBack) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Under the address sanitizer freed blocks are held back in a quarantine; keep it small so
  // the program's own behaviour shows.
  env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":quarantine_size_mb=1:thread_local_quarantine_size_kb=64");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  const uint16_t port = freePort();
  std::string out;
  QObject::connect(&p, &QProcess::readyRead, [&] { out += p.readAll().toStdString(); });
  p.start(program(), {"--listen", QString::number(port)});
  ASSERT_TRUE(p.waitForStarted(20000));
  ASSERT_TRUE(pumpUntil([&] { return out.find("listening on") != std::string::npos; }, 20000)) << out;

  FaultPeer controller;
  ASSERT_TRUE(controller.connectTo(port));
  controller.send(k::kMsgConnectRequest, str("controller"));
  ASSERT_TRUE(pumpUntil([&] { return !controller.bodiesOf(k::kMsgConnectResponse).empty(); }, 20000));
  // One small exchange first, so everything a frame needs at all is already in place.
  controller.send(k::kMsgStatusRequest, le({0}));
  ASSERT_TRUE(pumpUntil([&] { return controller.bodiesOf(k::kMsgStatusResponse).size() == 1; }, 20000));
  const long before = residentKiB(p.processId());
  ASSERT_GT(before, 0);

  const std::vector<uint8_t> big = le({0}) + std::vector<uint8_t>(16u * 1024u * 1024u - 4u, 0x5A);
  for (int i = 0; i < 20; ++i) {
    controller.send(k::kMsgStatusRequest, big);
    ASSERT_TRUE(pumpUntil([&] { return controller.bodiesOf(k::kMsgStatusResponse).size() == 2u + i; }, 60000))
        << "frame " << i;
  }
  const long after = residentKiB(p.processId());
  // A frame passes through a few copies of itself; none of them may stay once it is answered.
  std::cout << "resident before " << before << " KiB, after " << after << " KiB" << std::endl;
  EXPECT_LT(after - before, 12 * 1024) << "resident before " << before << " KiB, after " << after << " KiB";
  p.kill();
  p.waitForFinished(5000);
}

}  // namespace
}  // namespace hvx::remoteclient
