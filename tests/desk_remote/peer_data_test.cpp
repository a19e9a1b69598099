// What a hostile tested computer's texts become on the controller: its line breaks are shown,
// never obeyed, in the test window's log and the session log; its clean-up lists and
// descriptions are kept only as far as their bounds, with a line that says the rest was cut.
#include <gtest/gtest.h>

#include <algorithm>

#include "cleanup/cleanup_list_parser.h"
#include "cleanup/cleanup_lists.h"
#include "desk/remote/remote_mode.h"
#include "platform/fakes/recording_ui.h"
#include "platform/item_list.h"
#include "platform/xml/xml_cut.h"
#include "platform/xml/xml_safe_parse.h"
#include "remote_codec/messages.h"
#include "tests/desk_remote/fault_peer.h"

using hvx::remote_codec::kControllerVersion;
using hvx::cleanup::kCleanupListCutLine;
using hvx::cleanup::kMaxCleanupListEntries;
using hvx::cleanup::kMaxCleanupListXmlBytes;
using hvx::cleanup::CCleanUPToolsXMLParse;
using hvx::cleanup::ShortcutDisplayName;
using hvx::cleanup::storeAlignedLists;
using enum hvx::remote_codec::RemoteMsgType;

namespace hvx::desk::remote {
namespace {

using namespace testing;

struct Reports : IRemoteTestReports {
  void TestStatusInformation(const std::string& name, const std::string& parameters, const std::string& log,
                             int32_t) override {
    texts.insert(texts.end(), {name, parameters, log});
  }
  void TestCompletion(const std::string& name, int32_t) override { texts.push_back(name); }
  void SetOverallProgress(int32_t) override {}
  void BatchLogMissedLines(const remote_codec::BatchLogMissedLines& missed) override {
    texts.insert(texts.end(), {missed.path, missed.reason});
  }
  std::vector<std::string> texts;
};

// A controller in client mode, connected to a scripted tested computer named `peerName`. Real
// time throughout: some peers here send megabytes.
class PeerData : public ::testing::Test {
 protected:
  void connect(const std::string& peerName = "tested-pc") {
    const uint16_t port = peer.listen();
    peer.onFrame = [this, peerName](const FaultPeer::Frame& f) {
      if (f.first == kMsgConnectRequest) peer.send(kMsgConnectResponse, le({0, 0, 0}) + str(peerName));
      if (f.first == kMsgRegistration) peer.send(kMsgRegistration, le({1, kControllerVersion}));
      if (answer && f.first == answer->first) peer.send(answer->first + 1, answer->second);
    };
    remote().SocketRunMode(kClientMode);
    remote().ServerAddress("127.0.0.1");
    remote().ServerPort(port);
    ASSERT_TRUE(remote().StartRemote());
  }
  void TearDown() override { remote().StopRemote(); }
  CRemote& remote() { return mode.gobjRemote(); }

  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi{ui};
  FaultPeer peer;
  // The request type the peer answers (with the next type) and the body it answers with.
  std::optional<std::pair<int32_t, std::vector<uint8_t>>> answer;
  RemoteMode mode;
};

TEST_F(PeerData, LineBreaksInAPeersTextsAreShownNotObeyed) {
  connect("tested\n-> 3 connect answer: forged");
  EXPECT_EQ(remote().PeerName(), "tested\\n-> 3 connect answer: forged");

  Reports reports;
  remote().setTestReports(&reports);
  peer.send(kMsgTestResponse, le({1}) + str("Disk\r\nTest") + str("a\tb") + str("log\n\x1B[2Jwiped") + le({50}));
  peer.send(kMsgTestResponse, le({2}) + str("Disk C:\\\n| Forged Test | Passed |") + le({0}));
  ASSERT_TRUE(pumpUntil([&] { return reports.texts.size() == 4; }));
  remote().setTestReports(nullptr);
  EXPECT_EQ(reports.texts, (std::vector<std::string>{"Disk\\r\\nTest", "a\\tb", "log\\n\\x1B[2Jwiped",
                                                     "Disk C:\\\\n| Forged Test | Passed |"}));
}

// A list of more entries than the controller keeps, and one whose text passes the byte bound
// once its Windows-1252 bytes are read (each byte 0x80 is three bytes of UTF-8): the window
// lists what fits and, as its last line, that the rest was cut.
TEST_F(PeerData, OversizeCleanupListsAreCutWithTheirLine) {
  struct Case {
    int32_t code;
    std::string (*entry)(int);
    int entries;
  };
  const Case cases[] = {
      {1, [](int i) { return "<P><TITLE>Program " + std::to_string(i) + "</TITLE><ADDRESS>apt remove p" +
                             std::to_string(i) + "</ADDRESS><REGKEY>p" + std::to_string(i) + "</REGKEY></P>"; },
       static_cast<int>(kMaxCleanupListEntries) + 500},
      {5, [](int i) { return "<S><NAME>/home/u/.local/share/applications/s" + std::to_string(i) +
                             ".desktop</NAME><TARGET>/opt/gone/" + std::string(2000, '\x80') + "</TARGET></S>"; },
       3000},
  };
  connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::string xml = c.code == 1 ? "<PROGRAMS>" : "<SHORTCUTS>";
    for (int i = 0; i < c.entries; ++i) xml += c.entry(i);
    xml += c.code == 1 ? "</PROGRAMS>" : "</SHORTCUTS>";
    if (c.code == 5) {
      const std::size_t read = xml.size() + 2 * static_cast<std::size_t>(std::count(xml.begin(), xml.end(), '\x80'));
      ASSERT_GT(read, kMaxCleanupListXmlBytes);
    }
    answer = {kMsgCleanupToolsRequest, str(xml)};
    const auto kept = mode.RequestCleanupList(c.code);
    ASSERT_TRUE(kept.has_value());

    // As the clean-up window reads it.
    CCleanUPToolsXMLParse parser;
    std::vector<std::string> lists;
    if (c.code == 1) {
      parser.XMLstr(*kept);
      parser.ARParseXML();
      lists = {parser.strName(), parser.strPath(), parser.strRegID()};
    } else {
      parser.SmXMLstr(*kept);
      parser.SMParseXML();
      lists = {parser.strSmName(), parser.strSmTarget()};
    }
    const auto stored = storeAlignedLists(lists);
    for (std::size_t i = 0; i < lists.size(); ++i)
      EXPECT_EQ(platform::splitItemList(stored[i]), platform::splitItemList(lists[i])) << "the window cuts nothing more";
    const auto shown = platform::splitItemList(lists[0]);
    ASSERT_GT(shown.size(), 100u);
    EXPECT_LT(shown.size(), static_cast<std::size_t>(c.entries));
    EXPECT_EQ(shown.back(), kCleanupListCutLine);
    if (c.code == 5) {
      EXPECT_EQ(ShortcutDisplayName(shown.back()), kCleanupListCutLine);
    }
    for (std::size_t i = 1; i < lists.size(); ++i)
      EXPECT_EQ(platform::splitItemList(lists[i]).size(), shown.size() - 1) << "the line names nothing to delete";
  }

  // Lists within the bounds come through byte for byte: a short one, and a desktop's fifteen
  // hundred programs, whose lists pass 32,000 bytes each.
  std::string desktop = "<PROGRAMS>";
  for (int i = 0; i < 1500; ++i)
    desktop += "<P><TITLE>desktop-package-" + std::to_string(i) + " 2:1.24.0-3+deb12u1</TITLE><ADDRESS>apt-get remove "
               "desktop-package-" + std::to_string(i) + ":amd64</ADDRESS><REGKEY>desktop-package-" +
               std::to_string(i) + ":amd64</REGKEY></P>";
  desktop += "</PROGRAMS>";
  const std::string small = "<PROGRAMS><P><TITLE>a &amp; b</TITLE><ADDRESS>x</ADDRESS><REGKEY>k</REGKEY></P></PROGRAMS>";
  for (const std::string& whole : {small, desktop}) {
    answer = {kMsgCleanupToolsRequest, str(whole)};
    EXPECT_EQ(mode.RequestCleanupList(1), whole);
  }
}

// A description of more elements than a page takes: whole lines kept, the cut marked for the
// page, and the text still parses.
TEST_F(PeerData, OversizeDescriptionIsCutWithItsMark) {
  connect();
  std::string xml = "<FILE><LOCATION>/etc/hosts</LOCATION><CONTENT>";
  for (int i = 0; i < 510000; ++i) xml += "<LINE/>";
  xml += "</CONTENT></FILE>";
  answer = {kMsgFileInfoRequest, le({7}) + str(xml)};
  const auto kept = mode.RequestFileXml(7);
  ASSERT_TRUE(kept.has_value());
  EXPECT_LT(kept->size(), xml.size());
  EXPECT_NE(kept->find(std::string("<LINE/>") + std::string(xml::kCutMark) + "</CONTENT></FILE>"), std::string::npos);
  const xml::ParseResult parsed = xml::parseText(*kept);
  ASSERT_TRUE(parsed) << parsed.error;
  EXPECT_TRUE(xml::hasCutMark(parsed.document.get()));

  const std::string small = "<FILE><LOCATION>/etc/hosts</LOCATION><CONTENT><LINE>127.0.0.1</LINE></CONTENT></FILE>";
  answer = {kMsgFileInfoRequest, le({7}) + str(small)};
  EXPECT_EQ(mode.RequestFileXml(7), small);
}

}  // namespace
}  // namespace hvx::desk::remote
