// What a peer can make the tested side print, build or end with: lines it repeats are collapsed,
// a description too large for a message is answered with its beginning and built once while its
// file is unchanged, and --connect that serves no controller ends with a failure status.
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/config_files.h"
#include "remote_client/collapsed_lines.h"
#include "remote_codec/messages.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/tested_computer.h"
#include "tests/support/temp_folder.h"

using enum hvx::remote_codec::RemoteMsgType;

namespace hvx::desk::remote {
namespace {

using testing::FaultPeer;
using testing::freePort;
using testing::le;
using testing::pumpUntil;
using testing::str;
using testing::TestedComputer;

// ---- collapsed lines ----

TEST(CollapsedLines, ALinesKindIsItsBeginningWithNumbersAsOne) {
  const struct {
    const char* line;
    const char* kind;
  } cases[] = {
      {"<- 22 keep-alive", "<- # keep-alive"},
      {"<- 5 ignored", "<- # ignored"},
      {"<- 77777 ignored", "<- # ignored"},
      {"<- 2 connect request from anyone at all", "<- # connect request"},
      {"refused a connection from 192.0.2.7: not named with --allow", "refused a connection"},
  };
  for (const auto& c : cases) EXPECT_EQ(remoteclient::CollapsedLines::kindOf(c.line), c.kind) << c.line;
}

// Twenty lines of a kind pass at once, then one a second as it comes, and once a second the
// newest left out with the count of the others; a kind of its own is not held back by another,
// and what is still left out is told at the end.
TEST(CollapsedLines, BeyondABurstOneLineASecondSaysHowManyWereLeftOut) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point now{};
  std::ostringstream printed;
  std::string expected;
  {
    remoteclient::CollapsedLines lines(printed, [&] { return now; });
    std::ostream out(&lines);
    for (int i = 0; i < 1000; ++i) out << "<- 22 keep-alive " << i << std::endl;
    out << "controller connected" << std::endl;
    for (int i = 0; i < 20; ++i) expected += "<- 22 keep-alive " + std::to_string(i) + "\n";
    expected += "controller connected\n";
    EXPECT_EQ(printed.str(), expected);

    now += std::chrono::seconds(1);
    lines.release();
    expected += "<- 22 keep-alive 999 (and 979 more like it)\n";
    EXPECT_EQ(printed.str(), expected);
    lines.release();
    EXPECT_EQ(printed.str(), expected) << "nothing more was left out";

    now += std::chrono::milliseconds(500);
    out << "<- 22 keep-alive 1000" << std::endl;
    EXPECT_EQ(printed.str(), expected) << "half a second gives no line";
    now += std::chrono::milliseconds(600);
    out << "<- 22 keep-alive 1001" << std::endl;
    expected += "<- 22 keep-alive 1001 (and 1 more like it)\n";
    EXPECT_EQ(printed.str(), expected);

    out << "<- 22 keep-alive 1002" << std::endl << "<- 22 keep-alive 1003" << std::endl;
    now += std::chrono::seconds(20);
    out << "<- 22 keep-alive 1004" << std::endl;
    expected += "<- 22 keep-alive 1004 (and 2 more like it)\n";
    out << "<- 22 keep-alive 1005" << std::endl;
    expected += "<- 22 keep-alive 1005\n";
    EXPECT_EQ(printed.str(), expected);
    for (int i = 0; i < 30; ++i) out << "<- 5 ignored" << std::endl;
    for (int i = 0; i < 20; ++i) expected += "<- 5 ignored\n";
  }
  expected += "<- 5 ignored (and 9 more like it)\n";
  EXPECT_EQ(printed.str(), expected);
}

// A controller that asks 3000 times, and 2000 connections from an address the allow list
// refuses, make the program print a few dozen lines, which still count every one.
TEST(PeerBounds, WhatAPeerMakesTheProgramPrintIsCollapsed) {
  constexpr std::size_t kAsked = 3000, kRefused = 2000;
  TestedComputer tested;
  const uint16_t port = freePort();
  ASSERT_TRUE(tested.start({"--listen", QString::number(port), "--allow", "127.0.0.2"}));
  ASSERT_TRUE(tested.saw("listening on 127.0.0.1")) << tested.output();
  for (std::size_t i = 0; i < kRefused; i += 50) {
    std::vector<std::unique_ptr<QTcpSocket>> peers;
    for (int j = 0; j < 50; ++j) {
      peers.push_back(std::make_unique<QTcpSocket>());
      peers.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    ASSERT_TRUE(pumpUntil([&] {
      for (const auto& p : peers)
        if (p->state() != QAbstractSocket::UnconnectedState) return false;
      return true;
    }));
  }
  ASSERT_TRUE(pumpUntil([&] { return tested.count("refused a connection from 127.0.0.1") == kRefused; }))
      << tested.count("refused a connection from 127.0.0.1") << "\n" << tested.output();
  const std::size_t afterRefused = tested.printedLines();
  std::cout << "lines printed for " << kRefused << " refused connections: " << afterRefused << std::endl;
  EXPECT_LT(afterRefused, 100u) << tested.output();
  tested.kill();

  TestedComputer asked;
  const uint16_t askedPort = freePort();
  ASSERT_TRUE(asked.listen(askedPort)) << asked.output();
  FaultPeer controller;
  ASSERT_TRUE(controller.connectTo(askedPort));
  controller.send(kMsgConnectRequest, str("controller"));
  for (std::size_t i = 0; i < kAsked; ++i) controller.send(kMsgStatusRequest, le({0}));
  ASSERT_TRUE(pumpUntil([&] { return controller.bodiesOf(kMsgStatusResponse).size() == kAsked; }, 120000));
  ASSERT_TRUE(pumpUntil([&] {
    return asked.count("<- 22 keep-alive") == kAsked && asked.count("-> 23 keep-alive answer") == kAsked;
  })) << asked.count("<- 22 keep-alive") << "\n" << asked.output();
  std::cout << "lines printed for " << kAsked << " keep-alives: " << asked.printedLines() << std::endl;
  EXPECT_LT(asked.printedLines(), 200u) << asked.output();
}

// ---- a description too large for a message ----

long processorTicks(qint64 pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long user = 0, system = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) user = std::stol(field);
    if (i == 15) {
      system = std::stol(field);
      break;
    }
  }
  return user + system;
}

// SYSTEM.INI of 4 MiB of '&' becomes a description of 20 MiB, more than a message carries. It is
// answered with its beginning and the cut mark, built once for twenty requests; a change to the
// file is seen at the next request.
TEST(PeerBounds, ADescriptionTooLargeForAMessageIsAnsweredCutAndBuiltOnce) {
  testsupport::TempFolder files("hvx-large-description");
  const std::string ini = files.path() + "/SYSTEM.INI";
  testsupport::WriteFile(ini, std::string(4u << 20, '&'));
  TestedComputer tested("", {{"HVX_CONFIG_FILES_DIR", QString::fromStdString(files.path())}});
  const uint16_t port = freePort();
  ASSERT_TRUE(tested.listen(port)) << tested.output();
  FaultPeer controller;
  ASSERT_TRUE(controller.connectTo(port));
  controller.send(kMsgConnectRequest, str("controller"));
  auto ask = [&](std::size_t answers) {
    controller.send(kMsgFileInfoRequest, le({hvx::platform::kConfigSystemIni}));
    return pumpUntil([&] { return controller.bodiesOf(kMsgFileInfoResponse).size() == answers; }, 60000);
  };
  auto lastAnswer = [&] {
    const auto body = controller.bodiesOf(kMsgFileInfoResponse).back();
    return std::string(body.begin(), body.end());
  };

  const long start = processorTicks(tested.pid());
  ASSERT_TRUE(ask(1)) << tested.output();
  const long built = processorTicks(tested.pid()) - start;
  EXPECT_NE(lastAnswer().find("<?cut?>"), std::string::npos);
  EXPECT_NE(lastAnswer().find(ini), std::string::npos) << "its location is shown";
  EXPECT_LT(lastAnswer().size(), 1u << 20);
  for (std::size_t i = 2; i <= 21; ++i) ASSERT_TRUE(ask(i));
  const long repeated = processorTicks(tested.pid()) - start - built;
  std::cout << "processor ticks: the first answer " << built << ", twenty more " << repeated << std::endl;
  EXPECT_LT(repeated * 2, built) << "twenty answers given again cost half of building one";
  EXPECT_TRUE(tested.saw("kept from before, the file is unchanged")) << tested.output();

  // A file of the same size and another content is another file: it is built again.
  testsupport::WriteFile(ini, std::string((4u << 20) - 1, '&') + "<");
  const long beforeChange = processorTicks(tested.pid());
  ASSERT_TRUE(ask(22));
  const long rebuilt = processorTicks(tested.pid()) - beforeChange;
  std::cout << "processor ticks once the file changed: " << rebuilt << std::endl;
  EXPECT_GT(rebuilt * 4, built);
  testsupport::WriteFile(ini, "[boot]\nshell=Explorer.exe\n");
  ASSERT_TRUE(ask(23));
  EXPECT_NE(lastAnswer().find("shell=Explorer.exe"), std::string::npos);
  EXPECT_EQ(lastAnswer().find("<?cut?>"), std::string::npos);
}

// ---- how --connect ends ----

TEST(PeerBounds, ConnectingOutEndsWithAFailureStatusWhenNoControllerIsServed) {
  const struct {
    const char* what;
    bool listens;
    bool serves;   // the controller makes its connect request, then asks to close
    int status;
  } cases[] = {
      {"nobody listens", false, false, 1},
      {"the controller closes before its connect request", true, false, 1},
      {"the controller is served and closes", true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FaultPeer controller;
    const uint16_t port = c.listens ? controller.listen() : freePort();
    controller.onFrame = [&](const FaultPeer::Frame& f) {
      if (f.first == kMsgServerRequest && c.serves) controller.send(kMsgConnectRequest, str("controller"));
      else if (f.first == kMsgServerRequest) controller.drop();
      if (f.first == kMsgConnectResponse) controller.send(kMsgServerResponse, le({2, 0}));
    };
    TestedComputer tested;
    ASSERT_TRUE(tested.start({"--connect", "127.0.0.1:" + QString::number(port)}));
    ASSERT_TRUE(tested.finished(60000)) << tested.output();
    EXPECT_EQ(tested.exitCode(), c.status) << tested.output();
  }
}

}  // namespace
}  // namespace hvx::desk::remote
