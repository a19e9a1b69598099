/*
 * Routes hardware questions either to this computer or, while the remote link reports status 3, to
 * the tested computer. The pages get these answers through a wrapper that turns a thrown
 * std::exception into an empty answer. CHardwareConfiguration checks remoteUp on every query
 * before picking remote_ or local_, and PagesHardwareFacade wraps each of those calls. The two
 * HalvexCPU questions are native functions held at namespace scope.
 */
#include "desk/main/hardware_configuration.h"

#include "platform/media_player.h"
#include "platform/sysroot.h"
#include "runtime/error.h"
#include "runtime/native_binding.h"

namespace hvx::desk {
namespace {

const NativeFunction<int32_t()> cpuSupports64("HalvexCPU", "HVX_CPUSuports64BitsRegisters");
const NativeFunction<int32_t()> cpuWin64("HalvexCPU", "HVX_CPUIsWin64");

}  // namespace

void LocalHardwareConfig::GetNetCards(std::vector<std::string>& bstrNames, std::vector<int32_t>& lTypes) {
  int32_t count = 0;
  // The count gates the list: when it fails, both vectors are cleared so the caller never keeps
  // entries from an earlier call.
  if (!config_.GetNetCardsCount(count)) {
    bstrNames.clear();
    lTypes.clear();
    return;
  }
  config_.GetNetCards(bstrNames, lTypes);
}

std::optional<std::string> systemComputerName() {
  return platform::SysRoot::system().readLine("/proc/sys/kernel/hostname");
}

CHardwareConfiguration::CHardwareConfiguration(std::unique_ptr<IHardwareConfig> local, IRemoteHardware* remote,
                                               ComputerNameQuery computerName)
    : local_(std::move(local)), remote_(remote), query_(std::move(computerName)) {}

bool CHardwareConfiguration::ReadConfiguration(std::string& /*strError*/) {
  try {
    // An unreadable name leaves the name empty: never a buffer of NUL characters.
    std::optional<std::string> name = query_ ? query_() : std::nullopt;
    computerName_ = name ? *name : std::string();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void CHardwareConfiguration::GetDrives(int32_t lType, int32_t& lResult) {
  // Returning the void remote call as a statement ends the method there, so the local query never
  // runs as well.
  if (remoteUp()) return remote_->GetDrives(lType, lResult);
  local_->GetDrives(lType, lResult);
}

void CHardwareConfiguration::GetNetCardsCount(int32_t& lCount) {
  if (remoteUp()) return remote_->GetNetCardsCount(lCount);
  local_->GetNetCardsCount(lCount);
}

void CHardwareConfiguration::GetNetCards(std::vector<std::string>& bstrNames, std::vector<int32_t>& lTypes) {
  if (remoteUp()) return remote_->GetNetCards(bstrNames, lTypes);
  local_->GetNetCards(bstrNames, lTypes);
}

void CHardwareConfiguration::GetCoresCount(int32_t& lCount) {
  if (remoteUp()) return remote_->GetCoreCount(lCount);
  local_->GetCoresCount(lCount);
}

bool CHardwareConfiguration::IsNetCardUsable(int32_t index) {
  if (remoteUp()) return true;
  return local_->IsNetCardUsable(index);
}

bool CHardwareConfiguration::IsNetCardListed(int32_t index) {
  if (remoteUp()) return true;
  return local_->IsNetCardListed(index);
}

bool CHardwareConfiguration::IsSoundCardPresent() {
  if (remoteUp()) {
    int32_t cards = 0;
    // cards starts at 0, so a remote answer that leaves it untouched reads as no sound card.
    remote_->GetSoundCardsCount(cards);
    return cards > 0;
  }
  return platform::soundOutputPresent();
}

// Only the low 16 bits of the native result are tested: 0x10000 counts as false, while 0xFFFF or
// -1 counts as true.
bool cpuSupports64BitRegisters() { return static_cast<int16_t>(cpuSupports64()) != 0; }
bool cpuIsWin64() { return static_cast<int16_t>(cpuWin64()) != 0; }

// Each wrapper starts its out value at 0 and returns 0 on a thrown std::exception, so the page
// sees a failure and a real zero alike.
int32_t PagesHardwareFacade::GetCoresCount() {
  int32_t count = 0;
  try {
    facade_.GetCoresCount(count);
  } catch (const std::exception&) {
    return 0;
  }
  return count;
}

int32_t PagesHardwareFacade::GetDrives(int32_t lType) {
  int32_t mask = 0;
  try {
    facade_.GetDrives(lType, mask);
  } catch (const std::exception&) {
    return 0;
  }
  return mask;
}

int32_t PagesHardwareFacade::GetNetCardsCount() {
  int32_t count = 0;
  try {
    facade_.GetNetCardsCount(count);
  } catch (const std::exception&) {
    return 0;
  }
  return count;
}

void PagesHardwareFacade::GetNetCards(std::vector<std::string>& bstrNames, std::vector<int32_t>& lTypes) {
  try {
    facade_.GetNetCards(bstrNames, lTypes);
  } catch (const std::exception&) {
    // Both lists are cleared on failure so that no partly filled list reaches the page.
    bstrNames.clear();
    lTypes.clear();
  }
}

bool PagesHardwareFacade::IsNetCardUsable(int32_t index) {
  try {
    return facade_.IsNetCardUsable(index);
  } catch (const std::exception&) {
    return false;
  }
}

bool PagesHardwareFacade::IsNetCardListed(int32_t index) {
  try {
    return facade_.IsNetCardListed(index);
  } catch (const std::exception&) {
    return false;
  }
}

bool PagesHardwareFacade::HVX_CPUSuports64BitsRegisters() {
  try {
    return cpuSupports64BitRegisters();
  } catch (const std::exception&) {
    return false;
  }
}

bool PagesHardwareFacade::HVX_CPUIsWin64() {
  try {
    return cpuIsWin64();
  } catch (const std::exception&) {
    return false;
  }
}

bool PagesHardwareFacade::IsSoundCardPresent() {
  try {
    return facade_.IsSoundCardPresent();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace hvx::desk
