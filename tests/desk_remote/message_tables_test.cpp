// Message bodies byte for byte: the codec, every request of the catalogue, the test records of
// all fourteen kinds and the batch wrapper, and answers read from short and hostile bodies.
#include <gtest/gtest.h>

#include <functional>

#include "remote_codec/cmsg.h"
#include "remote_codec/messages.h"
#include "remote_codec/test_request.h"
#include "runtime/ansi_text.h"
#include "tests/desk_remote/hex.h"

namespace hvx::remote_codec {
namespace {

using desk::remote::testing::hex;
using desk::remote::testing::hexOf;

TEST(CMsgCodec, WritesAndGrowsAsTheWireFormSays) {
  // A message with nothing written packs to a single zero byte, not to an empty body.
  CMsg empty;
  empty.PackMsg();
  EXPECT_EQ(hexOf(empty.Payload()), "00");

  CMsg one;
  one.SerializeLong(1);
  // Before PackMsg, Payload shows the grown buffer rather than the written bytes. PackMsg cuts it
  // back to the four bytes that were written.
  EXPECT_EQ(one.Payload().size(), 1024u) << "a first small write leaves a kilobyte";
  one.PackMsg();
  EXPECT_EQ(hexOf(one.Payload()), "01 00 00 00");

  CMsg minus;
  // Longs go out as little-endian two's complement, so -1 is four FF bytes.
  minus.SerializeLong(-1);
  minus.PackMsg();
  EXPECT_EQ(hexOf(minus.Payload()), "FF FF FF FF");

  struct {
    std::function<void(CMsg&)> write;
    const char* body;
  } cases[] = {
      {[](CMsg& m) { m.SerializeString("abc"); }, "03 00 00 00 61 62 63"},
      {[](CMsg& m) { m.SerializeString(""); }, "00 00 00 00"},
      {[](CMsg& m) { m.SerializeString("\xE2\x82\xAC\xC3\xA9"); }, "02 00 00 00 80 E9"},   // € é in Windows-1252
      {[](CMsg& m) { m.SerializeString("\xE4\xB8\xAD"); }, "01 00 00 00 3F"},               // no such character
      {[](CMsg& m) { m.SerializeByteArray({1, 1, 1, 9}); }, "03 00 00 00 01 01 01"},
      {[](CMsg& m) { m.SerializeByteArray({7}); }, "00 00 00 00"},
      {[](CMsg& m) { m.SerializeBuffer({5}); }, "00"},
      {[](CMsg& m) { m.SerializeBuffer({5, 6}); }, "05 06"},
  };
  // Each string is a four-byte count followed by its bytes after conversion to the code page. That
  // is why the euro and é count two bytes, not five. A byte array of four elements writes a count
  // of three and drops the last element. A one-byte buffer packs to the same single zero as an
  // empty message.
  for (const auto& c : cases) {
    CMsg m;
    c.write(m);
    m.PackMsg();
    EXPECT_EQ(hexOf(m.Payload()), c.body);
  }

  // Growth: (n / 1024 rounded half to even + 1) kilobytes.
  for (auto [n, grown] : {std::pair{512, 1024}, {600, 2048}, {1536, 3072}, {2560, 3072}}) {
    // Worked growth: 600 / 1024 is about 0.59, which rounds to 1, plus 1 gives 2048. 1536 gives
    // 1.5, which rounds to 2, plus 1 gives 3072. 2560 gives 2.5, which rounds to the even 2, also
    // 3072. 512 gives 0.5, which rounds to 0, plus 1 gives 1024.
    CMsg m;
    m.SerializeBuffer(std::vector<uint8_t>(static_cast<std::size_t>(n), 1));
    EXPECT_EQ(m.Payload().size(), static_cast<std::size_t>(grown)) << n;
  }
}

TEST(CMsgCodec, SetLongChecksItsWholeRange) {
  CMsg m;
  m.SerializeLong(0);
  m.SerializeLong(0);
  m.PackMsg();
  // SetLong at offset 4 overwrites the second long in place, so 0x01020304 lands as 04 03 02 01.
  EXPECT_TRUE(m.SetLong(4, 0x01020304));
  EXPECT_EQ(hexOf(m.Payload()), "00 00 00 00 04 03 02 01");
  // Offset 5 and offset 8 would need bytes past the eight-byte payload, and -1 lies before it.
  // INT32_MAX is refused too, where adding the long's four bytes would overflow a 32-bit int.
  for (int32_t at : {5, 8, -1, INT32_MAX}) EXPECT_FALSE(m.SetLong(at, -1)) << at;
  EXPECT_EQ(hexOf(m.Payload()), "00 00 00 00 04 03 02 01") << "a refused write changes nothing";
}

TEST(CMsgCodec, ReadsShortAndHostileBodiesAsZerosAndEmptyStrings) {
  struct {
    const char* body;
    std::string first;
    int32_t next;
    int32_t offsetAfter;
  } cases[] = {
      {"03 00 00 00 61 62 63 05 00 00 00", "abc", 5, 11},
      {"FF FF FF FF 41 00 00 00", "", 65, 8},          // a negative count reads as empty
      {"09 00 00 00 41 42 00 00 00", "", 0x4241, 8},   // a count beyond the body: the count alone
      {"FF FF FF 7F", "", 0, 4},                       // the largest count, nothing behind it
      {"00", "", 0, 0},                                // the empty body
      {"03 00", "", 0, 0},                             // not even a count
  };
  // Each row reads a string and then a long from one body, and offsetAfter is where the cursor
  // stands after both. With count 9 only five bytes remain, so the string is empty and only the
  // count is consumed. The long then reads 41 42 00 00, which is 0x4241, and the cursor ends at 8.
  // Bodies too short for a count leave both reads at their defaults and the cursor at 0.
  for (const auto& c : cases) {
    CMsg m;
    m.SetPayload(hex(c.body));
    EXPECT_EQ(m.DeserializeString(), c.first) << c.body;
    EXPECT_EQ(m.DeserializeLong(), c.next) << c.body;
    EXPECT_EQ(m.Offset(), c.offsetAfter) << c.body;
  }
  CMsg bytes;
  bytes.SetPayload(hex("01 02 03"));
  std::vector<uint8_t> out;
  // A read longer than what remains, or of negative length, is refused without moving the cursor,
  // so all three bytes still read afterwards.
  EXPECT_FALSE(bytes.DeserializeBytes(4, out));
  EXPECT_FALSE(bytes.DeserializeBytes(-1, out));
  EXPECT_TRUE(bytes.DeserializeBytes(3, out));
  EXPECT_EQ(hexOf(out), "01 02 03");
}

TEST(MessageCatalogue, RequestBodies) {
  auto built = [](RequestMsg& r) {
    r.Build();
    return hexOf(r.Msg().Payload());
  };
  CExecRequestMsg exec;
  CNetcardRequestMsg netcards;
  CCoreRequestMsg cores;
  CPauseRequestMsg pause;
  CResumeRequestMsg resume;
  CAbortRequestMsg abort;
  // These six requests carry no fields and pack to the empty body's single zero. Disconnect and
  // status write one zero long instead.
  for (RequestMsg* empty : std::initializer_list<RequestMsg*>{&exec, &netcards, &cores, &pause, &resume, &abort})
    EXPECT_EQ(built(*empty), "00");
  CComInfoRequestMsg info;
  info.ComponentID(3);
  // The component ID is followed by a second long that stays zero here.
  EXPECT_EQ(built(info), "03 00 00 00 00 00 00 00");
  CConnectRequestMsg connect;
  connect.ClientName("abc");
  EXPECT_EQ(built(connect), "03 00 00 00 61 62 63");
  CDisconnectRequestMsg disconnect;
  EXPECT_EQ(built(disconnect), "00 00 00 00");
  CServerResponseMsg server;
  server.SubType(3);
  server.Result(4);
  EXPECT_EQ(built(server), "03 00 00 00 04 00 00 00");
  CStatusRequestMsg status;
  EXPECT_EQ(built(status), "00 00 00 00");
  CDriveRequestMsg drives;
  drives.DriveType(5);
  EXPECT_EQ(built(drives), "05 00 00 00");
  CFileInforequestMsg file;
  file.FileID(8);
  EXPECT_EQ(built(file), "08 00 00 00");
  CRegistrationMsg version;
  version.SubType(0);
  EXPECT_EQ(built(version), "00 00 00 00");

  // One cleanup-tools object builds different bodies depending on which Build method follows the
  // setter. "2K" goes out as count 2, then 32 4B.
  CCleanupToolsRequest all;
  all.MsgLongDelete(7);
  all.BuildReqLongRegDelete();
  EXPECT_EQ(hexOf(all.Msg().Payload()), "07 00 00 00");
  CCleanupToolsRequest one;
  one.MsgStrDelete("2K");
  one.BuildReqRegDelete();
  EXPECT_EQ(hexOf(one.Msg().Payload()), "02 00 00 00 32 4B");
  CCleanupToolsRequest list;
  list.XMLLongReq(5);
  list.BuildReqXml();
  EXPECT_EQ(hexOf(list.Msg().Payload()), "05 00 00 00");
}

TEST(MessageCatalogue, AnswersFromWholeShortAndHostileBodies) {
  CRegistrationMsg v1;
  v1.Parse(hex("01 00 00 00 02 00 00 00"));
  EXPECT_EQ(v1.SubType(), 1);
  EXPECT_EQ(v1.ClientVersion(), 2);
  CRegistrationMsg v4;
  // The same eight bytes that give version 2 under sub-type 1 leave the version at 0 under
  // sub-type 4.
  v4.Parse(hex("04 00 00 00 02 00 00 00"));
  EXPECT_EQ(v4.SubType(), 4);
  EXPECT_EQ(v4.ClientVersion(), 0);

  CNetcardResponseMsg cards;
  // The layout is a count, then that many counted names, then that many type longs: 2, "A", "B",
  // 5, 6.
  cards.Parse(hex("02 00 00 00 01 00 00 00 41 01 00 00 00 42 05 00 00 00 06 00 00 00"));
  EXPECT_EQ(cards.Count(), 2);
  EXPECT_EQ(cards.Names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(cards.Types(), (std::vector<int32_t>{5, 6}));
  // A count the body cannot hold is cut to what it holds; a negative one reads as none.
  CNetcardResponseMsg huge;
  // E8 03 is a count of 1000, but the body holds only one name and one type, so the count becomes
  // 1.
  huge.Parse(hex("E8 03 00 00 01 00 00 00 41 05 00 00 00"));
  EXPECT_EQ(huge.Count(), 1);
  EXPECT_EQ(huge.Names(), (std::vector<std::string>{"A"}));
  EXPECT_EQ(huge.Types(), (std::vector<int32_t>{5}));
  CNetcardResponseMsg negative;
  // 00 00 00 80 is the most negative 32-bit value, and it yields no cards.
  negative.Parse(hex("00 00 00 80 01 00 00 00 41"));
  EXPECT_EQ(negative.Count(), 0);
  EXPECT_TRUE(negative.Names().empty());

  CConnectResponseMsg connect;
  // From the empty body, result, IP and port stay 0 and the name stays empty.
  connect.Parse(hex("00"));
  EXPECT_EQ(connect.Result(), 0);
  EXPECT_EQ(connect.ServerIP(), 0);
  EXPECT_EQ(connect.ServerPort(), 0);
  EXPECT_EQ(connect.ServerName(), "");
  CConnectResponseMsg named;
  // Three zero longs (result, IP, port) come before the counted name.
  named.Parse(hex("00 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 68 6F 73 74"));
  EXPECT_EQ(named.ServerName(), "host");

  CDriveResponseMsg drives;
  // Three bytes cannot hold a long, so the drive count stays 0.
  drives.Parse(hex("04 00 00"));
  EXPECT_EQ(drives.Drives(), 0);
  CCoreResponseMsg cores;
  cores.Parse(hex("08 00 00 00"));
  EXPECT_EQ(cores.Cores(), 8);
  CExecResponseMsg exec;
  exec.Parse(hex("01 00 00 00"));
  EXPECT_EQ(exec.ActionStatus(), 1);
  CComInfoResponseMsg info;
  // Two longs come before the counted XML, and count 3 takes "<a/".
  info.Parse(hex("03 00 00 00 00 00 00 00 03 00 00 00 3C 61 2F"));
  EXPECT_EQ(info.XML(), "<a/");
  CFileInfoResponseMsg file;
  file.Parse(hex("01 00 00 00 10 00 00 00 3C"));   // claims 16 bytes, holds one
  EXPECT_EQ(file.XML(), "");
  CCleanupToolsResponse list;
  list.ParseXMLRes(hex("02 00 00 00 3C 41"));
  EXPECT_EQ(list.XMLStrRes(), "<A");
  CCleanupToolsResponse deleted;
  deleted.ParseRegDelRes(hex("01 00 00 00"));
  EXPECT_EQ(deleted.MsgDeleteLong(), 1);
}

// Each kind of record alone, built into a request: count 1, then kind, length, fields.
TEST(TestRequest, RecordsOfEveryKind) {
  struct Case {
    const char* name;
    std::function<void(CTestRequestMsg&)> add;
    const char* record;
  };
  // CPU length 0x12 (18) covers four longs plus two bytes of the three-element list. 100000 is A0
  // 86 01 00. For video memory, the third field gives the value count, then the values' byte
  // length (8) and the values themselves. With no values that length is 0, and the record shrinks
  // from 0x1C to 0x14. For network with paths, 0x1F is 31: three longs (12), then "a" (5), "" (4),
  // "bc" (6) and "" (4).
  const Case cases[] = {
      {"cpu", [](CTestRequestMsg& r) { r.AddCPUTest(0, 1, 100000, 2, {1, 1, 0}); },
       "00 00 00 00 12 00 00 00 00 00 00 00 01 00 00 00 A0 86 01 00 02 00 00 00 01 01"},
      {"memory", [](CTestRequestMsg& r) { r.AddMemoryTest(2, 3, 40); },
       "01 00 00 00 0C 00 00 00 02 00 00 00 03 00 00 00 28 00 00 00"},
      {"hdd", [](CTestRequestMsg& r) { r.AddHDDTest(1, 2, 3, 4, 5, 6, 7); },
       "02 00 00 00 1C 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 07 00 00 00"},
      {"cd", [](CTestRequestMsg& r) { r.AddCDTest(1, 2, 3, 4, 5, 6, 7); },
       "03 00 00 00 1C 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 07 00 00 00"},
      {"fdd", [](CTestRequestMsg& r) { r.AddFDDTest(1, 2, 3, 4, 5, 6, 7); },
       "04 00 00 00 1C 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 07 00 00 00"},
      {"video file", [](CTestRequestMsg& r) { r.AddVideoFileTest(9); }, "05 00 00 00 04 00 00 00 09 00 00 00"},
      {"video memory", [](CTestRequestMsg& r) { r.AddVideoMemoryTest(1, 2, 2, {0x10, -1}, 50); },
       "06 00 00 00 1C 00 00 00 01 00 00 00 02 00 00 00 02 00 00 00 08 00 00 00 10 00 00 00 FF FF FF FF 32 00 00 00"},
      {"video memory without values", [](CTestRequestMsg& r) { r.AddVideoMemoryTest(1, 2, 0, {}, 50); },
       "06 00 00 00 14 00 00 00 01 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 32 00 00 00"},
      {"monitor", [](CTestRequestMsg& r) { r.AddMonitorTest(1, 2, 3); },
       "07 00 00 00 0C 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00"},
      {"sound", [](CTestRequestMsg& r) { r.AddSoundTest(4, 5); }, "08 00 00 00 08 00 00 00 04 00 00 00 05 00 00 00"},
      {"keyboard", [](CTestRequestMsg& r) { r.AddKeyboardTest(); }, "09 00 00 00 00 00 00 00"},
      {"mouse", [](CTestRequestMsg& r) { r.AddMouseTest(1); }, "0A 00 00 00 04 00 00 00 01 00 00 00"},
      {"serial", [](CTestRequestMsg& r) { r.AddSerialTest(1, 2); }, "0B 00 00 00 08 00 00 00 01 00 00 00 02 00 00 00"},
      {"network", [](CTestRequestMsg& r) { r.AddNETCARDSTest(1, 2, 3, "", "", "", ""); },
       "0C 00 00 00 1C 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"network with paths", [](CTestRequestMsg& r) { r.AddNETCARDSTest(1, 2, 3, "a", "", "bc", ""); },
       "0C 00 00 00 1F 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 01 00 00 00 61 00 00 00 00 02 00 00 00 62 63 00 00 00 00"},
      {"usb", [](CTestRequestMsg& r) { r.AddUSBTest(3); }, "0D 00 00 00 04 00 00 00 03 00 00 00"},
  };
  for (const Case& c : cases) {
    CTestRequestMsg request;
    c.add(request);
    request.Build();
    // Built alone, each record is preceded by the count long, 1.
    EXPECT_EQ(hexOf(request.Msg()->Payload()), std::string("01 00 00 00 ") + c.record) << c.name;
  }
}

TEST(TestRequest, CountRecordOrderAndArrayGrowth) {
  CTestRequestMsg none;
  // Msg is null until Build runs, and a request with no records builds a bare zero count.
  EXPECT_EQ(none.Msg(), nullptr);
  none.Build();
  EXPECT_EQ(hexOf(none.Msg()->Payload()), "00 00 00 00");

  CTestRequestMsg two;
  two.AddKeyboardTest();
  two.AddMouseTest(1);
  two.Build();
  const std::string body = "02 00 00 00 09 00 00 00 00 00 00 00 0A 00 00 00 04 00 00 00 01 00 00 00";
  EXPECT_EQ(hexOf(two.Msg()->Payload()), body);
  // Rebuilding starts the body afresh and does not append the records a second time.
  two.Build();
  EXPECT_EQ(hexOf(two.Msg()->Payload()), body) << "building twice gives the same body";

  CTestRequestMsg many;
  // Capacity starts at one record and is ten after ten adds.
  EXPECT_EQ(many.recordCapacity(), 1u);
  for (int i = 0; i < 10; ++i) many.AddKeyboardTest();
  EXPECT_EQ(many.recordCapacity(), 10u);
  many.AddKeyboardTest();
  EXPECT_EQ(many.recordCapacity(), 20u) << "the eleventh record grows the array by ten";
  many.Build();
  // The body is four bytes of count plus eleven keyboard records of eight bytes each (kind and a
  // zero length), 92 in all.
  EXPECT_EQ(many.Msg()->Payload().size(), 4u + 11u * 8u);
}

TEST(TestRequest, BatchWrapperAndTestReports) {
  CTestRequestMsg tests;
  tests.AddKeyboardTest();
  tests.Build();
  CBatchTestRequestMsg batch;
  batch.Passes(2);
  batch.SaveToFile(-1);
  batch.FileName("");
  batch.Rewrite(0);
  batch.TestRequestMsg(tests);
  EXPECT_EQ(batch.Msg(), nullptr);
  // The batch body is passes (2), save-to-file (-1), the counted file name, rewrite (0), and then
  // the wrapped test request's built body unchanged.
  batch.Build();
  EXPECT_EQ(hexOf(batch.Msg()->Payload()),
            "02 00 00 00 FF FF FF FF 00 00 00 00 00 00 00 00 01 00 00 00 09 00 00 00 00 00 00 00");

  struct {
    const char* body;
    int32_t subType;
    std::string s1, s2, s3;
    int32_t value;
  } reports[] = {
      {"03 00 00 00 32 00 00 00", 3, "", "", "", 50},
      {"02 00 00 00 01 00 00 00 41 03 00 00 00", 2, "A", "", "", 3},
      {"05 00 00 00 07 00 00 00", 5, "", "", "", 0},
      {"01 00 00 00 01 00 00 00 4E 00 00 00 00 02 00 00 00 6C 67 64 00 00 00", 1, "N", "", "lg", 100},
      {"01 00 00 00 FF FF FF 7F", 1, "", "", "", 0},   // a hostile count: nothing read behind it
      {"02", 0, "", "", "", 0},
  };
  // Which fields follow the sub-type depends on the sub-type. Sub-type 3 reads a long. Sub-type 2
  // reads a string and a long. Sub-type 5 reads nothing, so its trailing 7 is ignored. Sub-type 1
  // reads three strings and a long, ending in 64 00 00 00, which is 100. A lone byte cannot hold a
  // sub-type, so every field stays at its default.
  for (const auto& r : reports) {
    CTestResponseMsg msg;
    msg.Parse(hex(r.body));
    EXPECT_EQ(msg.MsgSubType(), r.subType) << r.body;
    EXPECT_EQ(msg.StrParam1(), r.s1) << r.body;
    EXPECT_EQ(msg.StrParam2(), r.s2) << r.body;
    EXPECT_EQ(msg.StrParam3(), r.s3) << r.body;
    EXPECT_EQ(msg.LongParam(), r.value) << r.body;
  }
}

// A line the tested computer's batch log missed travels as a status of no test whose error text is
// the line to show; what follows the status's fields is read only by a controller that knows it,
// and one that reads no further shows the line as today.
TEST(MissedLinesNotice, IsAnErrorStatusWithTheLogsPathReasonAndLinesAfterIt) {
  const std::vector<uint8_t> body = MissedLinesStatus({"/data/log.txt", "cannot write /data/log.txt: File too large", true},
                                                      "The line to show.");
  CTestResponseMsg msg;
  // The notice is built as an ordinary sub-type 1 status, with the line as its third string and -1
  // as its value, followed by the notice's fields.
  msg.Parse(body);
  EXPECT_EQ(msg.MsgSubType(), 1);
  EXPECT_EQ(msg.StrParam1(), "");
  EXPECT_EQ(msg.StrParam2(), "");
  EXPECT_EQ(msg.StrParam3(), "The line to show.");
  EXPECT_EQ(msg.LongParam(), -1);
  ASSERT_TRUE(msg.MissedLines());
  EXPECT_EQ(msg.MissedLines()->path, "/data/log.txt");
  EXPECT_EQ(msg.MissedLines()->reason, "cannot write /data/log.txt: File too large");
  EXPECT_TRUE(msg.MissedLines()->gotLines);
  // The status alone, and one followed by anything but the notice's mark, tell no missed line.
  const std::vector<uint8_t> status(body.begin(), body.begin() + 4 + 4 + 4 + 4 + 17 + 4);
  // The second body is the same status shape with empty strings and -1, followed by a long 7 where
  // the notice's mark would stand.
  for (const std::vector<uint8_t>& plain : {status, hex("01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF FF FF FF 07 00 00 00")}) {
    CTestResponseMsg other;
    other.Parse(plain);
    EXPECT_EQ(other.LongParam(), -1);
    EXPECT_FALSE(other.MissedLines());
  }
}

TEST(AnsiText, RoundTripsTheCodePage) {
  // In the code page, é is E9 and € is 80, in both directions.
  EXPECT_EQ(utf8ToWindows1252("Caf\xC3\xA9 \xE2\x82\xAC"), "Caf\xE9 \x80");
  EXPECT_EQ(windows1252ToUtf8("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(utf8ToWindows1252("\xF0\x9F\x98\x80"), "??") << "one character, two UTF-16 units";
  EXPECT_EQ(utf8ToWindows1252("\xC3"), "?") << "a cut sequence";
  // Byte 81 comes back as C2 81, the UTF-8 form of code point 0x81.
  EXPECT_EQ(windows1252ToUtf8("\x81"), "\xC2\x81");
}

}  // namespace
}  // namespace hvx::remote_codec
