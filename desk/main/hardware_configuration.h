#pragma once
// The one place where the windows ask for the computer's name, its drives of a kind, its
// network adapters and its processor cores: this computer, or the tested one while the remote
// link is connected.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desk/pages/main_window_services.h"
#include "testlib/hwconfig/hardware_config.h"

namespace hvx::desk {

// The hardware queries on this computer (the test library's hardware object stands behind
// this interface; tests put a fake in its place).
class IHardwareConfig {
 public:
  virtual ~IHardwareConfig() = default;
  // Bit mask (bit 0 = A:) of the drives of one Windows drive type.
  virtual void GetDrives(int32_t lType, int32_t& lResult) = 0;
  // True only when the adapter list answered.
  virtual bool GetNetCardsCount(int32_t& lCount) = 0;
  virtual void GetNetCards(std::vector<std::string>& bstrNames, std::vector<int32_t>& lTypes) = 0;
  virtual void GetCoresCount(int32_t& lCount) = 0;
  // The adapter is up and has an address (a computer that cannot tell says yes).
  virtual bool IsNetCardUsable(int32_t) { return true; }
  // The adapter is one the Network page lists (a computer that cannot tell says yes).
  virtual bool IsNetCardListed(int32_t) { return true; }
};

// The local queries through the test library's CHardwareConfig: drive letters from the
// DriveMap, adapters from HalvexNICTest and cores from HalvexDisc. Creating it opens the
// adapter list; destroying it closes it again.
class LocalHardwareConfig final : public IHardwareConfig {
 public:
  void GetDrives(int32_t lType, int32_t& lResult) override { config_.GetDrives(lType, lResult); }
  bool GetNetCardsCount(int32_t& lCount) override { return config_.GetNetCardsCount(lCount); }
  // When the adapter count itself fails there is no adapter to list: both lists are empty.
  void GetNetCards(std::vector<std::string>& bstrNames, std::vector<int32_t>& lTypes) override;
  void GetCoresCount(int32_t& lCount) override { config_.GetCoresCount(lCount); }
  bool IsNetCardUsable(int32_t index) override { return config_.IsNetCardUsable(index); }
  bool IsNetCardListed(int32_t index) override { return config_.IsNetCardListed(index); }

 private:
  hvxtest::CHardwareConfig config_;
};

// The tested computer's answers while remote mode runs. Local mode uses NoRemoteLink.
class IRemoteHardware {
 public:
  virtual ~IRemoteHardware() = default;
  virtual int32_t ConnectionStatus() = 0;   // 3 = connected
  virtual void GetDrives(int32_t lType, int32_t& lResult) = 0;
  virtual void GetNetCardsCount(int32_t& lCount) = 0;
  virtual void GetNetCards(std::vector<std::string>& bstrNames, std::vector<int32_t>& lTypes) = 0;
  virtual void GetCoreCount(int32_t& lCount) = 0;
  // The sound cards the tested computer's own description lists.
  virtual void GetSoundCardsCount(int32_t& lCount) = 0;
};

// Local mode: never connected, so no query reaches it.
class NoRemoteLink final : public IRemoteHardware {
 public:
  int32_t ConnectionStatus() override { return 0; }
  void GetDrives(int32_t, int32_t&) override {}
  void GetNetCardsCount(int32_t&) override {}
  void GetNetCards(std::vector<std::string>&, std::vector<int32_t>&) override {}
  void GetCoreCount(int32_t&) override {}
  void GetSoundCardsCount(int32_t&) override {}
};

// The computer name as the system reports it; nullopt when it cannot be read.
using ComputerNameQuery = std::function<std::optional<std::string>()>;
// Reads /proc/sys/kernel/hostname through the process-wide SysRoot.
std::optional<std::string> systemComputerName();

class CHardwareConfiguration {
 public:
  // `remote` may be null (local mode); it must outlive the facade otherwise.
  CHardwareConfiguration(std::unique_ptr<IHardwareConfig> local, IRemoteHardware* remote,
                         ComputerNameQuery computerName = systemComputerName);

  const std::string& ComputerName() const { return computerName_; }
  void ComputerName(const std::string& name) { computerName_ = name; }

  // Reads this computer's name. A name that cannot be read stays empty. True unless a
  // run-time error occurred; strError is never written.
  bool ReadConfiguration(std::string& strError);

  // Each query asks the remote link anew whether it is connected (status 3).
  void GetDrives(int32_t lType, int32_t& lResult);
  void GetNetCardsCount(int32_t& lCount);
  void GetNetCards(std::vector<std::string>& bstrNames, std::vector<int32_t>& lTypes);
  void GetCoresCount(int32_t& lCount);
  // Asked of this computer only: the tested computer's adapters count as usable.
  bool IsNetCardUsable(int32_t index);
  // Asked of this computer only: the tested computer names only the adapters its own Network
  // page lists, so each of them counts as listed.
  bool IsNetCardListed(int32_t index);
  // Whether sound tests can run: this computer has an audio output (the one rule of
  // platform::soundTestRefusal), or, while the link is up, the tested computer's description
  // lists a sound card. The controller's own sound never decides for the tested computer.
  bool IsSoundCardPresent();

  void setRemote(IRemoteHardware* remote) { remote_ = remote; }

 private:
  bool remoteUp() const { return remote_ != nullptr && remote_->ConnectionStatus() == 3; }

  std::unique_ptr<IHardwareConfig> local_;
  IRemoteHardware* remote_;
  ComputerNameQuery query_;
  std::string computerName_;
};

// The questions the pages ask, answered through the facade and HalvexCPU. A failing library
// answers "none" (0 cores, no drives, no adapters, no 64-bit support) rather than ending a
// page's fill-in.
class PagesHardwareFacade final : public IHardwareFacade {
 public:
  explicit PagesHardwareFacade(CHardwareConfiguration& facade) : facade_(facade) {}
  int32_t GetCoresCount() override;
  int32_t GetDrives(int32_t lType) override;
  int32_t GetNetCardsCount() override;
  void GetNetCards(std::vector<std::string>& bstrNames, std::vector<int32_t>& lTypes) override;
  bool IsNetCardUsable(int32_t index) override;
  bool IsNetCardListed(int32_t index) override;
  bool HVX_CPUSuports64BitsRegisters() override;
  bool HVX_CPUIsWin64() override;
  bool IsSoundCardPresent() override;

 private:
  CHardwareConfiguration& facade_;
};

// HalvexCPU's two 64-bit questions, bound by name at the first call; a missing library or
// function raises the run-time error 53 or 453.
bool cpuSupports64BitRegisters();
bool cpuIsWin64();

}  // namespace hvx::desk
