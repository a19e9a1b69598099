// What a peer can make the real HalvexRemoteClient hold, in resident memory: a controller that
// asks for a large answer again and again without reading gets no more of them built than it
// takes, and connections that have not taken the link hold no more than a connect request needs.
#include <QElapsedTimer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/config_files.h"
#include "remote_codec/messages.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/tested_computer.h"
#include "tests/support/temp_folder.h"

using enum hvx::remote_codec::RemoteMsgType;

namespace hvx::desk::remote {
namespace {

using testing::freePort;
using testing::le;
using testing::pumpUntil;
using testing::str;
using testing::TestedComputer;

constexpr long kMiB = 1024;   // in KiB, as residentKiB() counts

QByteArray header(int32_t type, uint32_t length) {
  QByteArray bytes("HVXR");
  for (uint32_t v : {static_cast<uint32_t>(type), length})
    for (int i = 0; i < 4; ++i) bytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  return bytes;
}

QByteArray frame(int32_t type, const std::vector<uint8_t>& body) {
  return header(type, static_cast<uint32_t>(body.size())) +
         QByteArray(reinterpret_cast<const char*>(body.data()), static_cast<qsizetype>(body.size()));
}

// A controller that can stop taking what the tested computer sends, leaving it in the kernel,
// and take it again later. It counts the frames of each type it has taken, keeping no body.
class PausingController {
 public:
  PausingController() {
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { take(); });
  }
  bool connectTo(uint16_t port) {
    socket_.connectToHost(QHostAddress::LocalHost, port);
    return pumpUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; });
  }
  void send(int32_t type, const std::vector<uint8_t>& body) { socket_.write(frame(type, body)); }
  // Qt takes one byte more at most; the rest stays in the kernel.
  void stopReading() { socket_.setReadBufferSize(1); }
  void readAgain() {
    socket_.setReadBufferSize(0);
    take();
  }
  std::size_t received(int32_t type) const {
    const auto it = counts_.find(type);
    return it == counts_.end() ? 0 : it->second;
  }

 private:
  void take() {
    if (socket_.readBufferSize() == 1) return;
    const QByteArray bytes = socket_.readAll();
    for (char c : bytes) {
      if (bodyLeft_ > 0) {
        if (--bodyLeft_ == 0) ++counts_[type_];
        continue;
      }
      head_[headGot_++] = static_cast<uint8_t>(c);
      if (headGot_ < head_.size()) continue;
      headGot_ = 0;
      auto at = [&](int i) { return static_cast<uint32_t>(head_[i]) | head_[i + 1] << 8 | head_[i + 2] << 16 | head_[i + 3] << 24; };
      type_ = static_cast<int32_t>(at(4));
      bodyLeft_ = at(8);
    }
  }

  QTcpSocket socket_;
  std::array<uint8_t, 12> head_{};
  std::size_t headGot_ = 0;
  int32_t type_ = 0;
  uint32_t bodyLeft_ = 0;
  std::map<int32_t, std::size_t> counts_;
};

// A configuration file of `bytes`, in long lines (few lines make an answer quick to build).
std::string largeIni(std::size_t bytes) {
  std::string line(64 * 1024 - 1, 'x');
  line += '\n';
  std::string text;
  text.reserve(bytes);
  while (text.size() + line.size() <= bytes) text += line;
  return text;
}

// The configuration-file answer is as large as the file: asked 64 times by a controller that
// reads none of it, the program builds answers only while those before have gone, so its
// memory stays within a few answers; once the controller reads again, every answer comes.
TEST(AnswerBounds, AControllerThatAsksWithoutReadingGetsNoMoreAnswersBuiltThanItTakes) {
  constexpr std::size_t kFileBytes = 1u << 20;
  constexpr int kAsked = 64;
  testsupport::TempFolder folder("hvx-answer-bounds");
  testsupport::WriteFile(folder.path() + "/SYSTEM.INI", largeIni(kFileBytes));
  TestedComputer tested("/", {{"HVX_CONFIG_FILES_DIR", QString::fromStdString(folder.path())}});
  tested.measureMemory();
  const uint16_t port = freePort();
  ASSERT_TRUE(tested.listen(port)) << tested.output();

  PausingController controller;
  ASSERT_TRUE(controller.connectTo(port));
  controller.send(kMsgConnectRequest, str("controller"));
  // One answer read in full first, so that what building one needs is in the figure before.
  controller.send(kMsgFileInfoRequest, le({hvx::platform::kConfigSystemIni}));
  ASSERT_TRUE(pumpUntil([&] { return controller.received(kMsgFileInfoResponse) == 1; }, 60000)) << tested.output();
  ASSERT_TRUE(tested.saw("-> 30 file description"));
  const long before = tested.residentKiB();
  ASSERT_GT(before, 0);

  controller.stopReading();
  for (int i = 0; i < kAsked; ++i) controller.send(kMsgFileInfoRequest, le({hvx::platform::kConfigSystemIni}));
  // Sampled until every answer is built or none has been for five seconds.
  long peak = before;
  std::size_t answered = tested.count("-> 30 file description");
  QElapsedTimer total, unchanged;
  total.start();
  unchanged.start();
  while (answered < kAsked + 1u && unchanged.elapsed() < 5000 && total.elapsed() < 180000) {
    pumpUntil([] { return false; }, 50);
    peak = std::max(peak, tested.residentKiB());
    if (tested.count("-> 30 file description") != answered) {
      answered = tested.count("-> 30 file description");
      unchanged.restart();
    }
  }
  std::cout << "answers built while the controller read nothing: " << answered - 1 << " of " << kAsked
            << "; resident before " << before << " KiB, at most " << peak << " KiB" << std::endl;
  EXPECT_LT(answered - 1, static_cast<std::size_t>(kAsked)) << "every answer was built, none taken";
  EXPECT_LT(peak - before, 24 * kMiB) << "resident before " << before << " KiB, at most " << peak << " KiB";

  controller.readAgain();
  EXPECT_TRUE(pumpUntil([&] { return controller.received(kMsgFileInfoResponse) == kAsked + 1u; }, 180000))
      << controller.received(kMsgFileInfoResponse) << " answers came";
  std::cout << "resident once all were read: " << tested.residentKiB() << " KiB" << std::endl;
}

// Eight connections (as many as may wait) send the header of a first message and then its body,
// all but the last byte, as fast as the program takes it. One that no connect request can be is
// closed on its header; one that may be holds no more than its body.
TEST(AnswerBounds, ConnectionsThatHaveNotTakenTheLinkHoldNoMoreThanAConnectRequestNeeds) {
  const struct {
    const char* what;
    int32_t type;
    uint32_t length;
    bool closedOnHeader;
  } cases[] = {
      {"a connect request longer than any name", kMsgConnectRequest, 16u << 20, true},
      {"another request first", kMsgStatusRequest, 16u << 20, true},
      {"a connect request as long as one may be", kMsgConnectRequest, hvx::remote_codec::kMaxConnectRequestBody, false},
  };
  TestedComputer tested("/");
  tested.measureMemory();
  const uint16_t port = freePort();
  ASSERT_TRUE(tested.listen(port)) << tested.output();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const long before = tested.residentKiB();
    const std::size_t closedBefore = tested.count("closed a connection");
    std::vector<std::unique_ptr<QTcpSocket>> peers;
    std::vector<qint64> written;
    for (int i = 0; i < 8; ++i) {
      peers.push_back(std::make_unique<QTcpSocket>());
      peers.back()->connectToHost(QHostAddress::LocalHost, port);
      ASSERT_TRUE(pumpUntil([&] { return peers.back()->state() == QAbstractSocket::ConnectedState; }));
      peers.back()->write(header(c.type, c.length));
      written.push_back(0);
    }
    const qint64 body = static_cast<qint64>(c.length) - 1;
    const QByteArray chunk(256 * 1024, 'n');
    long peak = before;
    auto settled = [&] {
      for (std::size_t i = 0; i < peers.size(); ++i) {
        QTcpSocket& p = *peers[i];
        if (p.state() != QAbstractSocket::ConnectedState) continue;
        if (written[i] < body && p.bytesToWrite() < 1024 * 1024) {
          const qint64 n = std::min<qint64>(chunk.size(), body - written[i]);
          p.write(chunk.constData(), n);
          written[i] += n;
        }
        if (written[i] < body || p.bytesToWrite() > 0) return false;
      }
      return true;
    };
    EXPECT_TRUE(pumpUntil([&] {
      peak = std::max(peak, tested.residentKiB());
      return settled();
    }, 120000));
    std::cout << c.what << ": resident before " << before << " KiB, at most " << peak << " KiB" << std::endl;
    EXPECT_LT(peak - before, 24 * kMiB) << "resident before " << before << " KiB, at most " << peak << " KiB";
    if (c.closedOnHeader) {
      EXPECT_EQ(tested.count("closed a connection") - closedBefore, 8u) << tested.output();
      for (const auto& p : peers) EXPECT_NE(p->state(), QAbstractSocket::ConnectedState);
    } else {
      EXPECT_EQ(tested.count("closed a connection"), closedBefore) << tested.output();
    }
    for (auto& p : peers) p->abort();
    pumpUntil([] { return false; }, 200);
  }
}

}  // namespace
}  // namespace hvx::desk::remote
