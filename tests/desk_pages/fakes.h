#pragma once
// Fakes of what the main window gives the page host.
#include <libxml/parser.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desk/pages/main_window_services.h"
#include "runtime/error.h"

namespace hvx::desk::testing {

// Keeps settings in one map keyed "section/key"; a key with no entry yields the caller's default.
class FakeSettings : public ISettingsStore {
 public:
  std::string GetSetting(const std::string& section, const std::string& key, const std::string& def) override {
    // Every lookup is logged, hits and misses alike, so a test can check which settings a page
    // read.
    reads.push_back(section + "/" + key);
    auto it = values.find(section + "/" + key);
    return it == values.end() ? def : it->second;
  }
  void SaveSetting(const std::string& section, const std::string& key, const std::string& value) override {
    values[section + "/" + key] = value;
  }
  // Presets a value in the LastRunTests section, the same as SaveSetting("LastRunTests", key,
  // value).
  void lastRun(const std::string& key, const std::string& value) { values["LastRunTests/" + key] = value; }

  std::map<std::string, std::string> values;
  std::vector<std::string> reads;
};

class FakeHardware : public IHardwareFacade {
 public:
  int32_t GetCoresCount() override {
    // The hook runs before the count is returned, so whatever it changes in the host happens while
    // the host is still inside this call.
    if (duringQuery) duringQuery();
    return cores;
  }
  int32_t GetDrives(int32_t lType) override {
    driveTypesAsked.push_back(lType);
    auto it = drives.find(lType);
    // A drive type with no entry counts as zero drives.
    return it == drives.end() ? 0 : it->second;
  }
  int32_t GetNetCardsCount() override { return static_cast<int32_t>(cardNames.size()); }
  // Copies at most names.size() entries, so the caller sizes names and types from GetNetCardsCount
  // first; types must be at least as long as names.
  void GetNetCards(std::vector<std::string>& names, std::vector<int32_t>& types) override {
    for (size_t i = 0; i < names.size() && i < cardNames.size(); ++i) {
      names[i] = cardNames[i];
      types[i] = cardTypes[i];
    }
  }
  bool HVX_CPUSuports64BitsRegisters() override {
    // The two 64-bit queries log their names, so a test can see which were asked and in what
    // order.
    calls.push_back("Supports64");
    return supports64;
  }
  bool HVX_CPUIsWin64() override {
    calls.push_back("IsWin64");
    return win64;
  }
  bool IsSoundCardPresent() override { return sound; }
  bool IsNetCardUsable(int32_t index) override {
    return usableCards.empty() || usableCards.count(index) != 0;
  }

  int32_t cores = 4;
  std::set<int32_t> usableCards;   // empty: every card is usable
  std::map<int32_t, int32_t> drives;
  std::vector<std::string> cardNames;
  std::vector<int32_t> cardTypes;
  bool supports64 = true;
  bool win64 = true;
  bool sound = true;
  std::function<void()> duringQuery;   // runs inside GetCoresCount, as a remote wait's events would
  std::vector<int32_t> driveTypesAsked;
  std::vector<std::string> calls;
};

// Hands out fixed XML per component code (and per file id for code 19).
class FakeDescription : public IHardwareDescription {
 public:
  int32_t HXHW_GetXMLDescription(xmlDocPtr* document, int32_t component, int32_t index) override {
    // The request is logged before anything else, so calls that throw or get a null out-pointer
    // still count in asked.
    asked.emplace_back(component, index);
    if (throwError) throw RuntimeError(kErrFileNotFound, "File not found: HalvexDisc");
    // A null out-pointer ends the call with 0 before the hook runs or anything is parsed.
    if (!document) return 0;
    if (beforeAnswer) beforeAnswer();
    // Configuration files share code 19 and are told apart by index: component 19, index 7 looks
    // up key 107.
    auto it = xml.find(component == 19 ? 100 + index : component);
    // With no XML for the key, *document is left as it was and result is still returned.
    if (it == xml.end()) return result;
    // XML_PARSE_NONET keeps libxml2 from fetching anything over the network; text that does not
    // parse gives a null document.
    xmlDocPtr doc = xmlReadMemory(it->second.data(), static_cast<int>(it->second.size()), nullptr, nullptr,
                                  XML_PARSE_NONET);
    // The caller's previous document is freed before the new one replaces it, so the caller holds
    // only the latest.
    if (*document) xmlFreeDoc(*document);
    *document = doc;
    return result;
  }

  std::map<int32_t, std::string> xml;   // component code, or 100 + file id
  // Returned whether or not a document was handed out; 0 lets a test act as if the description
  // could not be obtained.
  int32_t result = 1;
  bool throwError = false;
  std::function<void()> beforeAnswer;    // runs "during the call", as a pumped event would
  std::vector<std::pair<int32_t, int32_t>> asked;
};

// Records what the page host asks the main window to show or do: warnings as "title: text", clicks
// by handler name, snapshots as "title|image|sheet".
class FakeHandlers : public IMainWindowHandlers {
 public:
  void ShowWarning(const std::string& title, const std::string& text) override { warnings.push_back(title + ": " + text); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void mimgRunTest_onclick() override { clicks.push_back("RunTest"); }
  void mimgSelectAllTests_onclick() override { clicks.push_back("SelectAllTests"); }
  void manchLaunchNetTool_onclick() override { clicks.push_back("LaunchNetTool"); }
  void mchkNetcardReadTest_onclick() override { clicks.push_back("NetcardReadTest"); }
  void mchkNetcardWriteTest_onclick() override { clicks.push_back("NetcardWriteTest"); }
  void DisplayComponentSnapshot(const std::string& title, const std::string& image, const std::string& sheet) override {
    snapshots.push_back(title + "|" + image + "|" + sheet);
  }

  std::vector<std::string> warnings, messages, clicks, snapshots;
};

class FakeRemote : public IRemoteDescriptions {
 public:
  int32_t ConnectionStatus() override {
    // Hands out the queued statuses oldest first, one per read, then repeats status once the queue
    // is empty.
    int32_t s = statuses.empty() ? status : statuses.front();
    if (!statuses.empty()) statuses.erase(statuses.begin());
    return s;
  }
  std::optional<std::string> RequestComponentXml(int32_t id) override {
    // The request is logged before the hook runs, so a request overtaken by the hook still appears
    // in requests.
    requests.push_back("component " + std::to_string(id));
    if (duringWait) duringWait();
    return answer;
  }
  std::optional<std::string> RequestFileXml(int32_t id) override {
    requests.push_back("file " + std::to_string(id));
    if (duringWait) duringWait();
    return answer;
  }

  int32_t status = 3;
  std::vector<int32_t> statuses;   // answers of the next status reads, then `status`
  // Same answer for component and file requests; empty means the remote gave no answer.
  std::optional<std::string> answer;
  std::function<void()> duringWait;
  std::vector<std::string> requests;
};

inline std::string fixture(const std::string& name) {
  const char* root = std::getenv("HVX_TEST_FIXTURES");
  // With the variable unset the path starts at /desk_pages; a file that cannot be opened gives an
  // empty string.
  std::ifstream in(std::string(root ? root : "") + "/desk_pages/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The descriptions of a made-up machine: every class, and configuration files 1 and 7.
inline void loadMachine(FakeDescription& description) {
  // Codes 0 to 18 each get machine/<code>.xml; file ids 1 and 7 go under keys 101 and 107,
  // matching the lookup in HXHW_GetXMLDescription.
  for (int code = 0; code <= 18; ++code) description.xml[code] = fixture("machine/" + std::to_string(code) + ".xml");
  description.xml[101] = fixture("machine/19-1.xml");
  description.xml[107] = fixture("machine/19-7.xml");
}

}  // namespace hvx::desk::testing
