// A run's reports on the real HalvexRemoteClient: while the controller that started the run takes
// nothing they wait bounded (a newer status of a test in place of an older one, every result and
// the run's end kept), its abort is obeyed even while its answers pile up, and a controller that
// takes the link after it left receives none of them. The tests are network copies in a folder
// of the test's own on loopback: some fail at once with a long text, others copy a small file.
#include <QString>
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "platform/config_files.h"
#include "remote_codec/messages.h"
#include "testlib/model/enums.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/tested_computer.h"
#include "tests/support/temp_folder.h"

using enum hvx::remote_codec::RemoteMsgType;

namespace hvx::desk::remote {
namespace {

using testing::copyRecord;
using testing::FaultPeer;
using testing::freePort;
using testing::le;
using testing::pumpUntil;
using testing::str;
using testing::TestedComputer;
using testing::operator+;

constexpr int kRunMs = 300000;   // a run of a few thousand tests, on a loaded machine

int32_t longAt(const std::vector<uint8_t>& body, std::size_t at) {
  if (body.size() < at + 4) return -1;
  return static_cast<int32_t>(body[at] | body[at + 1] << 8 | body[at + 2] << 16 |
                              static_cast<uint32_t>(body[at + 3]) << 24);
}

// The sub-type of a test report (1 status, 2 completion, 3 overall progress).
int32_t subType(const std::vector<uint8_t>& body) { return longAt(body, 0); }

// The result of a completion: its name's length, the name, then the result.
int32_t resultOf(const std::vector<uint8_t>& body) {
  const int32_t nameBytes = longAt(body, 4);
  return nameBytes < 0 ? -1 : longAt(body, 8 + static_cast<std::size_t>(nameBytes));
}

std::vector<uint8_t> repeated(const std::vector<uint8_t>& record, int count) {
  std::vector<uint8_t> records;
  records.reserve(record.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) records.insert(records.end(), record.begin(), record.end());
  return records;
}

class RunReports : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFile(source_, std::string(128 * 1024, 's'));
    testsupport::WriteFile(files_.path() + "/to/kept", "");
    config_ = {{"HVX_CONFIG_FILES_DIR", QString::fromStdString(files_.path())}};
  }

  // `count` read tests whose destination is a folder, named by a path of almost 4 KiB: each
  // fails at once with a status that quotes it, so the run's reports are a few megabytes.
  std::vector<uint8_t> failingReads(int count) const {
    std::string folder = files_.path() + "/to";
    while (folder.size() < 3900) folder += "/.";
    return repeated(copyRecord(2, source_, folder), count);
  }
  // `count` read tests that copy a small file, with progress.
  std::vector<uint8_t> copies(int count) const {
    return repeated(copyRecord(2, source_, files_.path() + "/copy.bin"), count);
  }

  // Connects, makes the connect request and has `records` (`count` of them) accepted.
  static bool requestTests(FaultPeer& controller, uint16_t port, int32_t count, const std::vector<uint8_t>& records) {
    if (!controller.connectTo(port)) return false;
    controller.send(kMsgConnectRequest, str("controller"));
    if (!pumpUntil([&] { return !controller.bodiesOf(kMsgConnectResponse).empty(); })) return false;
    controller.send(kMsgTestRequest, le({count}) + records);
    return pumpUntil([&] {
      for (const auto& body : controller.bodiesOf(kMsgTestResponse))
        if (subType(body) == 0) return true;
      return false;
    }, 60000);
  }
  static std::vector<std::vector<uint8_t>> reportsOf(const FaultPeer& controller, int32_t sub) {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& body : controller.bodiesOf(kMsgTestResponse))
      if (subType(body) == sub) out.push_back(body);
    return out;
  }
  static bool runEnded(const FaultPeer& controller) {
    for (const auto& body : controller.bodiesOf(kMsgExecResponse))
      if (longAt(body, 0) == 1) return true;
    return false;
  }

  testsupport::TempFolder files_{"hvx-run-reports"};
  std::string source_ = files_.path() + "/source.bin";
  std::map<QString, QString> config_;
};

// A controller that starts a run of 3000 failing tests (about 12 MiB of reports) and takes
// nothing until it has ended then receives little more than a megabyte: every result and the
// run's end, but of the statuses only the newest of each kind that had to wait.
TEST_F(RunReports, WhatWaitsForAControllerThatTakesNothingStaysBounded) {
  constexpr int32_t kTests = 3000;
  TestedComputer tested;
  const uint16_t port = freePort();
  ASSERT_TRUE(tested.listen(port)) << tested.output();
  FaultPeer controller;
  ASSERT_TRUE(requestTests(controller, port, kTests, failingReads(kTests))) << tested.output();

  controller.stopReading();
  const qint64 before = controller.receivedBytes();
  controller.send(kMsgExecRequest, {0});
  ASSERT_TRUE(tested.saw("-> 13 run finished", kRunMs)) << tested.output();
  controller.readAgain();
  ASSERT_TRUE(pumpUntil([&] { return runEnded(controller); }, 60000));
  const qint64 waited = controller.receivedBytes() - before;
  std::cout << "bytes that waited for the controller: " << waited << std::endl;
  EXPECT_LT(waited, 3 << 20);

  const auto completions = reportsOf(controller, 2);
  ASSERT_EQ(completions.size(), static_cast<std::size_t>(kTests));
  for (const auto& body : completions) EXPECT_EQ(resultOf(body), hvxtest::TESTRES_ERROR);
  EXPECT_LT(reportsOf(controller, 1).size(), static_cast<std::size_t>(kTests)) << "every status came";
  // The run's end comes after every report of the run.
  const auto& frames = controller.received();
  std::size_t lastReport = 0, end = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].first == kMsgTestResponse) lastReport = i;
    if (frames[i].first == kMsgExecResponse && longAt(frames[i].second, 0) == 1) end = i;
  }
  EXPECT_GT(end, lastReport);
}

// The run is paused; the controller then takes nothing and asks for a 1 MiB file sixteen times,
// more than can wait for it, and aborts. Its answers pile up, yet the abort is obeyed: the run
// ends with the rest of its tests aborted.
TEST_F(RunReports, AnAbortIsObeyedWhileTheControllersAnswersPileUp) {
  constexpr int32_t kTests = 1000;
  std::string line(64 * 1024 - 1, 'x');
  std::string ini;
  while (ini.size() < (1u << 20)) ini += line + "\n";
  testsupport::WriteFile(files_.path() + "/SYSTEM.INI", ini);
  TestedComputer tested("", config_);
  const uint16_t port = freePort();
  ASSERT_TRUE(tested.listen(port)) << tested.output();
  FaultPeer controller;
  // The run state the controller tells: paused.
  controller.onFrame = [&](const FaultPeer::Frame& f) {
    if (f.first == kMsgServerRequest && longAt(f.second, 0) == 3) controller.send(kMsgServerResponse, le({3, 3}));
  };
  ASSERT_TRUE(requestTests(controller, port, kTests, copies(kTests))) << tested.output();
  controller.send(kMsgExecRequest, {0});
  ASSERT_TRUE(tested.saw("   run paused", kRunMs)) << tested.output();

  controller.stopReading();
  for (int i = 0; i < 16; ++i) controller.send(kMsgFileInfoRequest, le({hvx::platform::kConfigSystemIni}));
  controller.send(kMsgServerResponse, le({3, 5}));
  ASSERT_TRUE(tested.saw("   run aborted", 60000)) << tested.output();
  ASSERT_TRUE(tested.saw("-> 13 run finished", kRunMs)) << tested.output();

  controller.readAgain();
  ASSERT_TRUE(pumpUntil([&] { return runEnded(controller); }, 120000));
  std::size_t passed = 0, aborted = 0;
  for (const auto& body : reportsOf(controller, 2)) {
    passed += resultOf(body) == hvxtest::TESTRES_OK;
    aborted += resultOf(body) == hvxtest::TESTRES_ABORTED;
  }
  EXPECT_LT(passed, static_cast<std::size_t>(kTests));
  EXPECT_GT(aborted, 0u);
}

// A controller starts a run and leaves in the middle of it while another one waits to take the
// link; the run ends without a controller, and the next one receives none of its reports: no
// status, result or end of a run it never asked for, only what it asks.
TEST_F(RunReports, TheNextControllerReceivesNoneOfAnEarlierOnesReports) {
  constexpr int32_t kTests = 1000;
  TestedComputer tested;
  const uint16_t port = freePort();
  ASSERT_TRUE(tested.listen(port)) << tested.output();
  FaultPeer first;
  ASSERT_TRUE(requestTests(first, port, kTests, copies(kTests))) << tested.output();
  first.send(kMsgExecRequest, {0});
  ASSERT_TRUE(pumpUntil([&] { return !reportsOf(first, 2).empty(); }, kRunMs)) << tested.output();

  // The next controller has made its connect request, and the tested side has read it, before
  // the first one leaves.
  FaultPeer next;
  ASSERT_TRUE(next.connectTo(port));
  next.send(kMsgConnectRequest, str("next"));
  const std::size_t asked = first.bodiesOf(kMsgStatusResponse).size();
  first.send(kMsgStatusRequest, le({0}));
  ASSERT_TRUE(pumpUntil([&] { return first.bodiesOf(kMsgStatusResponse).size() > asked; }));
  first.drop();

  ASSERT_TRUE(pumpUntil([&] { return !next.bodiesOf(kMsgConnectResponse).empty(); }, 60000)) << tested.output();
  ASSERT_TRUE(tested.saw("-> 13 run finished", kRunMs)) << tested.output();
  next.send(kMsgStatusRequest, le({0}));
  ASSERT_TRUE(pumpUntil([&] { return !next.bodiesOf(kMsgStatusResponse).empty(); }));
  for (const auto& [type, body] : next.received()) {
    EXPECT_TRUE(type == kMsgConnectResponse || type == kMsgStatusResponse) << "type " << type;
  }
}

}  // namespace
}  // namespace hvx::desk::remote
