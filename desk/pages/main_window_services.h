#pragma once
// What the pages need of the main window, its hardware-query facade, the settings store and
// the hardware-description library. The main window implements these and hands them to the
// PageHost; tests hand it fakes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <libxml/tree.h>

namespace hvx::desk {

// Windows drive types the drive lists ask for.
inline constexpr int32_t kDriveRemovable = 2;
inline constexpr int32_t kDriveFixed = 3;
inline constexpr int32_t kDriveCdRom = 5;

// Network adapter types of GetNetCards.
inline constexpr int32_t kNetCardOther = 0;
inline constexpr int32_t kNetCardEthernet = 1;
inline constexpr int32_t kNetCardLoopback = 2;

// The hardware-query facade of the main window (CHardwareConfiguration) and the few
// capability questions the test pages ask of this computer.
class IHardwareFacade {
 public:
  virtual ~IHardwareFacade() = default;
  // Processor cores of the computer under test.
  virtual int32_t GetCoresCount() = 0;
  // Bit mask (bit 0 = A:) of the drives whose drive type equals lType (2, 3 or 5).
  virtual int32_t GetDrives(int32_t lType) = 0;
  virtual int32_t GetNetCardsCount() = 0;
  // Fills names and types (1 Ethernet, 2 loopback, 0 other), index 0 to count - 1. The pages
  // size both vectors from GetNetCardsCount before the call; a facade may resize them.
  virtual void GetNetCards(std::vector<std::string>& bstrNames, std::vector<int32_t>& lTypes) = 0;
  // The adapter at index is up and has an address; the network page selects the first such.
  virtual bool IsNetCardUsable(int32_t) { return true; }
  // The adapter at index is one the Network page lists (a device of its own, not loopback
  // or a virtual interface); a batch tests only these.
  virtual bool IsNetCardListed(int32_t) { return true; }

  // Asked of this computer, also while the remote link is up.
  virtual bool HVX_CPUSuports64BitsRegisters() = 0;   // processor can run 64-bit code
  virtual bool HVX_CPUIsWin64() = 0;                  // the running system is a 64-bit one
  // Sound tests can run: this computer has an audio output or, while the remote link is up,
  // the tested computer has a sound card.
  virtual bool IsSoundCardPresent() = 0;
};

// The one rule every list of network adapters follows, in both modes: the adapter at `index`
// of the facade's list, of type `type`, is offered when it is not loopback and the facade counts
// it as listed (on this computer an interface with a device of its own; the tested computer
// names only such adapters).
inline bool IsOfferedNetCard(IHardwareFacade& hardware, int32_t type, int32_t index) {
  return type != kNetCardLoopback && hardware.IsNetCardListed(index);
}

// Per-user settings store: sections "Settings" and "LastRunTests". A missing key reads as the
// caller's default.
class ISettingsStore {
 public:
  virtual ~ISettingsStore() = default;
  virtual std::string GetSetting(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) = 0;
  virtual void SaveSetting(const std::string& section, const std::string& key, const std::string& value) = 0;
};

// The hardware description of this computer (HXHW_GetXMLDescription of HalvexDisc).
// *document may be null (the library then creates one); on 1 the description is in *document,
// which the caller frees with xmlFreeDoc. A missing library or entry point throws
// hvx::RuntimeError (53 / 453). HalvexDiscDescription (hardware_description.h) is the one
// that binds the library; tests use fakes.
class IHardwareDescription {
 public:
  virtual ~IHardwareDescription() = default;
  virtual int32_t HXHW_GetXMLDescription(xmlDocPtr* document, int32_t component, int32_t index) = 0;
};

// The tested computer, while remote mode is connected. Optional: without one the pages run in
// local mode. Each request sends its message and waits (pumping events) for the answer; nullopt
// when the send was refused or no answer came in time.
class IRemoteDescriptions {
 public:
  virtual ~IRemoteDescriptions() = default;
  virtual int32_t ConnectionStatus() = 0;                                   // 3 = connected
  virtual std::optional<std::string> RequestComponentXml(int32_t componentId) = 0;   // types 6 / 7
  virtual std::optional<std::string> RequestFileXml(int32_t fileId) = 0;             // types 29 / 30
};

// What the main window does for the pages: its message boxes, the click handlers it owns
// and the snapshot report.
class IMainWindowHandlers {
 public:
  virtual ~IMainWindowHandlers() = default;
  // Warning box; a title that is empty or "Error" shows as "Halvex".
  virtual void ShowWarning(const std::string& title, const std::string& text) = 0;
  // Plain box: OK button, no icon, the application's title.
  virtual void ShowMessage(const std::string& text) = 0;

  // Click handlers of the page elements bound by the fill-in.
  virtual void mimgRunTest_onclick() = 0;              // imgRunTest on the test pages
  virtual void mimgSelectAllTests_onclick() = 0;       // imgSelectAllTests on the test pages
  virtual void manchLaunchNetTool_onclick() = 0;       // anchLaunchNetTool on pages 108 and 208
  virtual void mchkNetcardReadTest_onclick() = 0;      // chkRead on page 208
  virtual void mchkNetcardWriteTest_onclick() = 0;     // chkWrite on page 208

  // Page 4: the summary report fills the page (title image path and style-sheet path given).
  virtual void DisplayComponentSnapshot(const std::string& title, const std::string& imagePath,
                                        const std::string& styleSheetPath) = 0;
};

// The processor core count of the computer under test as the processor test page last found
// it (frmMain.lngCores / bIsMultiCore): 0 and false until page 201 has been loaded once.
struct CoreCount {
  int32_t lngCores = 0;
  bool bIsMultiCore = false;
};

// Everything a PageHost is given. Pointers stay owned by the main window and must outlive the
// host; remote may be null (local mode).
struct MainWindowServices {
  IHardwareFacade* hardware = nullptr;
  ISettingsStore* settings = nullptr;
  IHardwareDescription* description = nullptr;
  IMainWindowHandlers* handlers = nullptr;
  IRemoteDescriptions* remote = nullptr;
};

}  // namespace hvx::desk
