#pragma once
// Shared pieces of the starter tests: a builder that records every call in a readable form, a
// settings store that records every write in order, a fake machine for the page fill-in, and a
// page pane on the program's own test pages.
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "desk/main/tool_launchers.h"
#include "desk/pages/page_host.h"
#include "desk/testrun/launch/remote_starter_link.h"
#include "desk/testrun/launch/test_builder.h"
#include "runtime/error.h"

namespace hvx::desk::testing {

template <typename T>
std::string listOf(const std::vector<T>& values) {
  std::ostringstream out;
  out << "[";
  for (size_t i = 0; i < values.size(); ++i) out << (i ? " " : "") << static_cast<int64_t>(values[i]);
  out << "]";
  return out.str();
}

// Every builder call as "Name(arguments)", in call order; Base is the engine's builders or a
// remote test request.
template <typename Base>
class RecordingBuilderOf : public Base {
 public:
  void AddCPUTest(int32_t ID, int32_t TestCode, int32_t TestsNo, int32_t lCores,
                  const std::vector<uint8_t>& CoresMask) override {
    note("AddCPUTest", {ID, TestCode, TestsNo, lCores}, listOf(CoresMask));
  }
  void AddMemoryTest(int32_t ID, int32_t TestCode, int32_t Percent) override {
    note("AddMemoryTest", {ID, TestCode, Percent});
  }
  void AddHDDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                  int32_t FileInitSize, int32_t TrackPercent) override {
    note("AddHDDTest", {ID, TestCode, DriveNo, RndTests, FileMaxStep, FileInitSize, TrackPercent});
  }
  void AddCDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                 int32_t FileInitSize, int32_t TrackPercent) override {
    note("AddCDTest", {ID, TestCode, DriveNo, RndTests, FileMaxStep, FileInitSize, TrackPercent});
  }
  void AddFDDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                  int32_t FileInitSize, int32_t TrackPercent) override {
    note("AddFDDTest", {ID, TestCode, DriveNo, RndTests, FileMaxStep, FileInitSize, TrackPercent});
  }
  void AddVideoFileTest(int32_t lTestCode) override { note("AddVideoFileTest", {lTestCode}); }
  void AddVideoMemoryTest(int32_t ID, int32_t TestCode, int32_t lngTestsNo, const std::vector<int32_t>& lngValues,
                          int32_t lngSleep) override {
    note("AddVideoMemoryTest", {ID, TestCode, lngTestsNo}, listOf(lngValues) + ", " + std::to_string(lngSleep));
  }
  void AddMonitorTest(int32_t ID, int32_t TestCode, int32_t lngSleep) override {
    note("AddMonitorTest", {ID, TestCode, lngSleep});
  }
  void AddNETCARDSTest(int32_t lngTestCode, int32_t lngTestsNo, int32_t lngNetCardID, const std::string& strReadIn,
                       const std::string& strReadOut, const std::string& strWriteIn,
                       const std::string& strWriteOut) override {
    note("AddNETCARDSTest", {lngTestCode, lngTestsNo, lngNetCardID},
         strReadIn + ", " + strReadOut + ", " + strWriteIn + ", " + strWriteOut);
  }
  void AddSoundTest(int32_t lngTestCode, int32_t lngTestsNo) override { note("AddSoundTest", {lngTestCode, lngTestsNo}); }
  void AddKeyboardTest() override { note("AddKeyboardTest", {}); }
  void AddMouseTest(int32_t lngTestCode) override { note("AddMouseTest", {lngTestCode}); }
  void AddSerialTest(int32_t lngTestCode, int32_t lngComPort) override { note("AddSerialTest", {lngTestCode, lngComPort}); }
  void AddUSBTest(int32_t lngTestCode) override { note("AddUSBTest", {lngTestCode}); }

  std::vector<std::string> calls;
  // Set: the next builder call raises this error instead of queuing.
  int failWith = 0;

 private:
  void note(const std::string& name, const std::vector<int32_t>& numbers, const std::string& rest = {}) {
    if (failWith) throw RuntimeError(failWith);
    std::string call = name + "(";
    for (size_t i = 0; i < numbers.size(); ++i) call += (i ? ", " : "") + std::to_string(numbers[i]);
    if (!rest.empty()) call += (numbers.empty() ? "" : ", ") + rest;
    calls.push_back(call + ")");
  }
};
using RecordingBuilder = RecordingBuilderOf<remote_codec::ITestBuilder>;

// A remote link that is down until a test brings it up; it keeps the calls of every request
// sent (one list per request, in order) and counts the waits for an acceptance.
class RecordingStarterLink : public IRemoteStarterLink {
 public:
  bool connected() const override { return up; }
  std::unique_ptr<IRemoteTestRequest> newTestRequest() override { return std::make_unique<Request>(*this); }
  bool waitForTestRequestAnswer() override {
    ++answerWaits;
    return true;
  }
  bool up = false;
  std::vector<std::vector<std::string>> sent;
  int answerWaits = 0;

 private:
  class Request : public RecordingBuilderOf<IRemoteTestRequest> {
   public:
    explicit Request(RecordingStarterLink& link) : link_(link) {}
    bool BuildAndSend() override {
      link_.sent.push_back(calls);
      return true;
    }

   private:
    RecordingStarterLink& link_;
  };
};

// Every write in order as "section/key=value"; reads see the last write.
class RecordingSettings : public ISettingsStore {
 public:
  std::string GetSetting(const std::string& section, const std::string& key, const std::string& def) override {
    auto it = values.find(section + "/" + key);
    return it == values.end() ? def : it->second;
  }
  void SaveSetting(const std::string& section, const std::string& key, const std::string& value) override {
    writes.push_back(section + "/" + key + "=" + value);
    values[section + "/" + key] = value;
  }
  std::vector<std::string> writes;
  std::map<std::string, std::string> values;
};

// Three cores; fixed drives C: and D:, a CD in E:, a floppy in A:; adapters eth0, lo, wlan0;
// a sound output.
class FakeMachine : public IHardwareFacade {
 public:
  int32_t GetCoresCount() override { return cores; }
  int32_t GetDrives(int32_t lType) override {
    auto it = drives.find(lType);
    return it == drives.end() ? 0 : it->second;
  }
  int32_t GetNetCardsCount() override { return static_cast<int32_t>(cardNames.size()); }
  void GetNetCards(std::vector<std::string>& names, std::vector<int32_t>& types) override {
    names = cardNames;
    types = cardTypes;
  }
  bool HVX_CPUSuports64BitsRegisters() override { return supports64; }
  bool HVX_CPUIsWin64() override { return true; }
  bool IsSoundCardPresent() override { return sound; }

  int32_t cores = 3;
  std::map<int32_t, int32_t> drives{{kDriveFixed, 0b1100}, {kDriveCdRom, 1 << 4}, {kDriveRemovable, 1}};
  std::vector<std::string> cardNames{"eth0", "lo", "wlan0"};
  std::vector<int32_t> cardTypes{kNetCardEthernet, kNetCardLoopback, kNetCardEthernet};
  bool supports64 = true;
  bool sound = true;  // an audio output
};

class NoDescription : public IHardwareDescription {
 public:
  int32_t HXHW_GetXMLDescription(xmlDocPtr*, int32_t, int32_t) override { return 0; }
};

// A computer where none of the tools the main window launches is installed.
class NothingInstalled : public IProgramStarter {
 public:
  std::optional<std::string> findProgram(const std::string&) override { return std::nullopt; }
  bool startDetached(const std::string&, const std::vector<std::string>&) override { return false; }
};

class RecordingHandlers : public IMainWindowHandlers {
 public:
  void ShowWarning(const std::string& title, const std::string& text) override { warnings.push_back(title + ": " + text); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void mimgRunTest_onclick() override {}
  void mimgSelectAllTests_onclick() override {}
  void manchLaunchNetTool_onclick() override {}
  void mchkNetcardReadTest_onclick() override {}
  void mchkNetcardWriteTest_onclick() override {}
  void DisplayComponentSnapshot(const std::string&, const std::string&, const std::string&) override {}
  std::vector<std::string> warnings, messages;
};

// The program's own page files.
inline std::string pagesFolder() { return std::string(std::getenv("HVX_TEST_FIXTURES")) + "/../../data/Pages"; }

// The page pane on a fake machine, showing the program's own test pages; the fill-in reads its
// last-run ticks from `lastRun` (a store of its own, so the starter's writes stand alone).
struct Pane {
  FakeMachine machine;
  RecordingSettings lastRun;
  NoDescription description;
  RecordingHandlers handlers;
  NullPageView view;
  PageHost host{pagesFolder(), MainWindowServices{&machine, &lastRun, &description, &handlers, nullptr}, &view};

  void open(int32_t pageId) {
    host.PushPage(pageId);
    view.completeLoad();
  }
  Element element(const std::string& id) { return host.document()->getElementById(id); }
  void tick(std::initializer_list<const char*> ids) {
    for (const char* id : ids) element(id).setChecked(true);
  }
};

}  // namespace hvx::desk::testing
