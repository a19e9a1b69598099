// What a user reads when a test fails: every failure path of the testers, driven through
// fakes, must end in an error and show texts that name a cause in words, never an empty
// text, a bare number or an error code with nothing after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/fakes/fake_media_player.h"
#include "runtime/native_binding.h"
#include "testlib/testers/monitor/cmonitor.h"
#include "testlib/testers/network/network_adapter.h"
#include "testlib/testers/processor/cprocessor.h"
#include "testlib/testers/processor/test64_verdict.h"
#include "testlib/testers/sound/csound_card.h"
#include "testlib/testers/video/cvideo_card.h"
#include "tests/support/temp_folder.h"
#include "tests/testlib/monitor/screen_fixture.h"
#include "tests/testlib/network/fake_nic_state.h"
#include "tests/testlib/processor/fake_halvex_cpu.h"

namespace hvxtest::failure_tests {
namespace {

using Lines = std::vector<std::string>;

// Every tester with the fakes it works through: a readable display, a media player, the
// processor and network-adapter libraries.
class FailingTester : public screen_tests::ScreenTest {
 public:
  // Each test starts from fresh fakes: the CPU and network-adapter states are reset, both native
  // libraries load from the fake paths, and the stored 64-bit verdict is forgotten so no earlier
  // test's result carries over.
  FailingTester() : playerScope_(player) {
    fake_cpu::reset();
    FakeNic_State()->reset();
    hvx::NativeLibrary::overridePath("HalvexCPU", FAKE_HALVEX_CPU_PATH);
    hvx::NativeLibrary::overridePath("HalvexNICTest", FAKE_NIC_PATH);
    ForgetTest64BitVerdictForTesting();
  }
  // Drops the path overrides and clears the shared state again so the next fixture starts clean.
  ~FailingTester() override {
    hvx::NativeLibrary::clearOverrides();
    FakeNic_State()->reset();
    ForgetTest64BitVerdictForTesting();
  }

  // Routes the tester's events into the fixture's sink, where the test reads them back, and
  // returns the same pointer for chaining.
  template <typename Tester>
  std::shared_ptr<Tester> Bound(std::shared_ptr<Tester> tester) {
    tester->setEventSink(events);
    return tester;
  }
  // The screen shows something other than what was drawn.
  void CorruptTheScreen() {
    // Only the read-back changes: XOR with 0x010101 flips bits 0, 8 and 16 of the first pixel, so
    // the screen no longer matches what was drawn; a missing or empty picture is returned as it
    // is.
    screen.onReadBack = [] {
      auto picture = screen_tests::PictureOnScreen();
      if (picture && !picture->pixels.empty()) picture->pixels.front() ^= 0x010101;
      return picture;
    };
  }
  // Write tests take source and destination in the last two string arguments, other codes in the
  // first two; the unused pair gets empty strings, and the third argument is 0.
  bool NetworkTest(int32_t code, int32_t pings, std::string source = "", std::string destination = "") {
    auto adapter = Bound(std::make_shared<CNetworkAdapter>());
    std::string none;
    return code == TEST_NETCARD_WRITE ? adapter->Test(code, pings, 0, none, none, source, destination)
                                      : adapter->Test(code, pings, 0, source, destination, none, none);
  }

  // Puts a file into the test's folder; its path.
  std::string Add(const std::string& name, const std::string& content = "RIFF") {
    const std::string path = folder.path() + "/" + name;
    hvx::testsupport::WriteFile(path, content);
    return path;
  }

  hvx::platform::fakes::FakeMediaPlayer player;
  hvx::testsupport::TempFolder folder{"hvx-failures"};

 private:
  // Declared after player, so it is constructed once player exists and destroyed before it.
  hvx::platform::fakes::ScopedMediaPlayer playerScope_;
};

struct FailureRow {
  const char* path;
  std::function<void(FailingTester&)> run;
};
// Lets gtest print a row by its path instead of raw bytes.
void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.path; }

// Each row drives one failure path through a tester bound to the fixture's sink; the test then
// checks the events it left.
const FailureRow kRows[] = {
    {"processor_kernel_gives_a_wrong_result",
     [](FailingTester& t) {
       // The fake kernel answers 0 for every routine name, the wrong result this row relies on.
       fake_cpu::control().kernel = [](const std::string&) { return 0; };
       std::vector<uint8_t> mask{1};
       t.Bound(std::make_shared<CProcessor>())->Test(TEST_CPU_32BITSREGISTERS, 2, 1, mask);
     }},
    {"processor_single_value_gives_a_wrong_result",
     [](FailingTester& t) {
       fake_cpu::control().kernel = [](const std::string&) { return 0; };
       t.Bound(std::make_shared<CProcessor>())->Test16BitReg(7, 15, 1);
     }},
    {"processor_core_mask_too_short",
     [](FailingTester& t) {
       // A one-byte mask is given while the third argument is 2, the shortfall the row names.
       std::vector<uint8_t> mask{1};
       t.Bound(std::make_shared<CProcessor>())->Test(TEST_CPU_32BITSREGISTERS, 1, 2, mask);
     }},
    {"monitor_colour_not_on_the_screen",
     [](FailingTester& t) {
       t.CorruptTheScreen();
       std::string name = "Monitor Test - Red Color";
       t.Bound(std::make_shared<CMonitor>())->TestMemory(255, name, 10);
     }},
    {"video_memory_colour_not_on_the_screen",
     [](FailingTester& t) {
       t.CorruptTheScreen();
       std::string name = "Video Card Test - Memory Test";
       int32_t count = 2;
       std::vector<int32_t> colours{255, 65280};
       t.Bound(std::make_shared<CVideoCard>(t.folder.path()))->TestMemory(name, count, colours, 10);
     }},
    {"video_memory_fewer_colours_than_counted",
     [](FailingTester& t) {
       std::string name = "Video Card Test - Memory Test";
       int32_t count = 3;
       // Three colours are counted but only one is supplied.
       std::vector<int32_t> colours{255};
       t.Bound(std::make_shared<CVideoCard>(t.folder.path()))->TestMemory(name, count, colours, 10);
     }},
    {"video_file_missing",
     [](FailingTester& t) {
       // The folder holds no halvex2.mpg, so the file cannot be found.
       std::string name = "Video Card Test - MPEG2 File", file = "halvex2.mpg", alias = "mpeg";
       t.Bound(std::make_shared<CVideoCard>(t.folder.path()))->TestVideoFile(name, file, alias, 0, 0, 0, 0);
     }},
    {"video_file_no_device_plays_it",
     [](FailingTester& t) {
       // The file exists, but the fake player marks it as unplayable.
       t.player.addMedium(t.Add("halvex1.mpg"), {4000, {0}, hvx::platform::kMediaCannotPlay});
       std::string name = "Video Card Test - MPEG1 File", file = "halvex1.mpg", alias = "mpeg";
       t.Bound(std::make_shared<CVideoCard>(t.folder.path()))->TestVideoFile(name, file, alias, 0, 0, 0, 0);
     }},
    {"sound_file_missing",
     [](FailingTester& t) {
       std::string name = "Sound Card Test - Wave File, Left Channel", file = "left.wav", alias = "wav";
       t.Bound(std::make_shared<CSoundCard>(t.folder.path()))->TestSoundFile(name, file, alias);
     }},
    {"sound_file_without_an_audio_output",
     [](FailingTester& t) {
       // With no audio outputs the wave file cannot be played.
       t.player.setAudioOutputs(0);
       t.player.addMedium(t.Add("left.wav"), {1000, {1000}, hvx::platform::kMediaCannotPlay});
       std::string name = "Sound Card Test - Wave File, Left Channel", file = "left.wav", alias = "wav";
       t.Bound(std::make_shared<CSoundCard>(t.folder.path()))->TestSoundFile(name, file, alias);
     }},
    {"speaker_without_an_audio_output",
     [](FailingTester& t) {
       t.player.setAudioOutputs(0);
       std::string name = "Sound Test - Speaker";
       t.Bound(std::make_shared<CSoundCard>(t.folder.path()))->TestSpeaker(name, 5);
     }},
    {"ping_adapter_without_an_address",
     [](FailingTester& t) {
       FakeNic_State()->ipResult = NET_RESULT_FAIL;
       t.NetworkTest(TEST_NETCARD_PING, 2);
     }},
    {"ping_unanswered",
     [](FailingTester& t) {
       FakeNic_State()->pingResults = {NET_RESULT_FAIL};
       t.NetworkTest(TEST_NETCARD_PING, 2);
     }},
    {"ping_without_permission_to_send_icmp",
     [](FailingTester& t) {
       FakeNic_State()->pingResults = {NET_RESULT_FAIL};
       // The ping fails and the permission check fails too, the combination the row names.
       FakeNic_State()->icmpPermitted = NET_RESULT_FAIL;
       t.NetworkTest(TEST_NETCARD_PING, 2);
     }},
    {"copy_source_missing",
     [](FailingTester& t) { t.NetworkTest(TEST_NETCARD_READ, 0, t.folder.path() + "/none.bin", t.folder.path() + "/out.bin"); }},
    {"copy_onto_a_folder",
     [](FailingTester& t) {
       // A destination ending in a slash names the folder itself, not a file inside it.
       const std::string source = t.Add("source.bin", std::string(100, 'x'));
       t.NetworkTest(TEST_NETCARD_WRITE, 0, source, t.folder.path() + "/");
     }},
};

// The texts of the user's test window: error statuses (Percent -1) and log comments.
Lines TextsUserSees(const Lines& events) {
  // Comment lines give everything after "comment|"; a status line ending in "|-1" is an error
  // status, whose text is the field just before the -1. For "status|a|Disk full|-1" the body is
  // "status|a|Disk full" and the text "Disk full".
  Lines texts;
  for (const std::string& line : events) {
    if (line.rfind("comment|", 0) == 0) texts.push_back(line.substr(8));
    const std::string tail = "|-1";
    if (line.rfind("status|", 0) == 0 && line.size() > tail.size() &&
        line.compare(line.size() - tail.size(), tail.size(), tail) == 0) {
      const std::string body = line.substr(0, line.size() - tail.size());
      texts.push_back(body.substr(body.rfind('|') + 1));
    }
  }
  return texts;
}

bool BareNumber(const std::string& text) {
  // True for a non-empty text made only of digits, whitespace and minus signs, such as "-1 " or
  // "42"; the cast to unsigned char keeps isdigit and isspace defined for any byte.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isdigit(c) || std::isspace(c) || c == '-';
  });
}

class FailureTexts : public FailingTester, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(FailureTexts, NameTheirCauseInWords) {
  GetParam().run(*this);
  const Lines events = this->events->lines();
  bool failed = false;
  for (const std::string& line : events)
    failed = failed || (line.rfind("completion|", 0) == 0 && line.substr(line.rfind('|')) == "|2");
  EXPECT_TRUE(failed) << "the path ends in an error";
  const Lines texts = TextsUserSees(events);
  ASSERT_FALSE(texts.empty()) << "a failure shows at least one text";
  // Matches "Error Code", a number, a colon and only whitespace to the end, such as "Error Code
  // -5: ".
  const std::regex codeWithoutCause(R"(Error Code -?\d+:\s*$)");
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // An empty text counts as blank too, since find_first_not_of then returns npos.
    const bool blank = text.find_first_not_of(" \t") == std::string::npos;
    EXPECT_FALSE(blank);
    EXPECT_FALSE(BareNumber(text));
    EXPECT_NE(text, "Error");
    EXPECT_FALSE(std::regex_search(text, codeWithoutCause)) << "an error code with no cause after it";
  }
}

// Names each instance after its row's path.
INSTANTIATE_TEST_SUITE_P(EveryTester, FailureTexts, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.path); });

}  // namespace
}  // namespace hvxtest::failure_tests
