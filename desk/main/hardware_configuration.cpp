#include "desk/main/hardware_configuration.h"

#include <cstring>

#include "platform/drive_map.h"
#include "platform/sysroot.h"
#include "runtime/error.h"
#include "runtime/native_binding.h"

namespace hvx::desk {
namespace {

constexpr int32_t kNetResultOk = 3;
// Adapter names are written into a buffer of at least 260 bytes; 1024 leaves room.
constexpr size_t kNameBuffer = 1024;

const NativeFunction<int32_t(int32_t)> netOpen("HalvexNICTest", "HVXNetOpen");
const NativeFunction<int32_t()> netClose("HalvexNICTest", "HVXNetClose");
const NativeFunction<int32_t(int32_t*)> netGetCount("HalvexNICTest", "HVXNetGetCount");
const NativeFunction<int32_t(uint32_t, char*)> netGetName("HalvexNICTest", "HVXNetGetName");
const NativeFunction<int32_t(uint32_t, int32_t*, char*)> netGetType("HalvexNICTest", "HVXNetGetType");
const NativeFunction<int32_t()> numberOfCores("HalvexDisc", "HXHW_GetNumberOfCores");
const NativeFunction<int32_t()> cpuSupports64("HalvexCPU", "HVX_CPUSuports64BitsRegisters");
const NativeFunction<int32_t()> cpuWin64("HalvexCPU", "HVX_CPUIsWin64");

}  // namespace

LocalHardwareConfig::LocalHardwareConfig() {
  // A missing library does not stop the program here: the adapter queries raise its error
  // when they are asked.
  try {
    openAdapterList();
  } catch (const std::exception&) {
  }
}

LocalHardwareConfig::~LocalHardwareConfig() {
  if (!listOpen_) return;
  try {
    netClose();
  } catch (const std::exception&) {
  }
}

void LocalHardwareConfig::openAdapterList() {
  if (listOpen_) return;
  netOpen(0);
  listOpen_ = true;
}

void LocalHardwareConfig::GetDrives(int32_t lType, int32_t& lResult) {
  const auto map = platform::DriveMap::build(platform::SysRoot::system());
  lResult = static_cast<int32_t>(map.maskOf(static_cast<platform::DriveType>(lType)));
}

bool LocalHardwareConfig::GetNetCardsCount(int32_t& lCount) {
  openAdapterList();
  int32_t count = 0;
  const bool ok = netGetCount(&count) == kNetResultOk;
  lCount = count;
  return ok;
}

void LocalHardwareConfig::GetNetCards(std::vector<std::string>& bstrNames, std::vector<int32_t>& lTypes) {
  int32_t count = 0;
  GetNetCardsCount(count);
  if (count < 0) count = 0;
  bstrNames.assign(static_cast<size_t>(count), std::string());
  lTypes.assign(static_cast<size_t>(count), 0);
  for (int32_t i = 0; i < count; ++i) {
    char name[kNameBuffer] = {};
    // The name ends at its NUL: the rest of the buffer is no part of it.
    bstrNames[i] = netGetName(static_cast<uint32_t>(i), name) == kNetResultOk
                       ? std::string(name, strnlen(name, sizeof name))
                       : std::string("Unknown");
    int32_t type = 0;
    lTypes[i] = netGetType(static_cast<uint32_t>(i), &type, nullptr) == kNetResultOk ? type : 0;
  }
}

void LocalHardwareConfig::GetCoresCount(int32_t& lCount) { lCount = numberOfCores(); }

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

bool cpuSupports64BitRegisters() { return static_cast<int16_t>(cpuSupports64()) != 0; }
bool cpuIsWin64() { return static_cast<int16_t>(cpuWin64()) != 0; }

bool soundCardPresent() {
  const auto cards = platform::SysRoot::system().readFile("/proc/asound/cards");
  if (!cards) return false;
  return cards->find("no soundcards") == std::string::npos && cards->find('[') != std::string::npos;
}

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
    bstrNames.clear();
    lTypes.clear();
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

bool PagesHardwareFacade::IsSoundCardPresent() { return soundCardPresent(); }

}  // namespace hvx::desk
