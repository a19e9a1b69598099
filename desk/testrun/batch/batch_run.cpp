/*
 * Turns the ticked keys of a batch into builder calls. For each pass, every ticked key is split
 * into its component and test code and mapped to Add calls with fixed parameters for that kind,
 * while a running ID counts through the whole run. Drive tests ask the hardware facade once per
 * drive type for a bit mask and add one test per set bit. Network tests ask for the offered
 * adapters each time they are reached.
 */
#include "desk/testrun/batch/batch_run.h"

#include <map>
#include <optional>

#include "desk/testrun/batch/batch_tree.h"
#include "desk/testrun/launch/page_starters.h"
#include "runtime/numeric.h"

using hvx::remote_codec::ITestBuilder;

namespace hvx::desk {
namespace {

// Drive tests' fixed parameters: random tests, file step, initial file size, track percent.
constexpr int32_t kRndTests = 50, kFileMaxStep = 10, kFileInitSize = 64, kTrackPercent = 100;

}  // namespace

std::vector<uint8_t> BatchCoreMask(int32_t cores) {
  // Gives cores+1 entries, all 1 except a final 0. For example, 4 cores gives 1,1,1,1,0, and a
  // count of zero or less gives just the single 0.
  std::vector<uint8_t> mask(static_cast<size_t>(cores > 0 ? cores : 0) + 1, 1);
  mask.back() = 0;
  return mask;
}

bool ParseBatchPasses(const std::string& text, int32_t& passes) {
  // An empty field means one pass.
  if (text.empty()) {
    passes = 1;
    return true;
  }
  std::optional<double> value;
  try {
    value = parseNumericText(text);
  } catch (...) {
    return false;   // too large even for a double
  }
  // A text that is not a number gives false.
  if (!value) return false;
  // Rounding happens before the range check. For example, 2.5 gives 2, 1000.4 gives 1000, and 0.5
  // rounds to 0 and is refused.
  const double rounded = roundHalfEven(*value);
  if (rounded < 1 || rounded > 1000) return false;
  passes = static_cast<int32_t>(rounded);
  return true;
}

int32_t QueueBatchTests(const BatchQueueInput& input, ITestBuilder& b) {
  // With no globals given, the network paths come from GlobalSettings().
  const GlobalSettingsRecord& g = input.globals ? *input.globals : GlobalSettings();
  const std::vector<uint8_t> coreMask = BatchCoreMask(input.cores);
  std::map<int32_t, int32_t> driveMasks;   // read once per run, at the first test of its kind
  auto drivesOf = [&](int32_t type) {
    auto found = driveMasks.find(type);
    // The facade is asked at most once per drive type per call. Without a facade the mask is 0, so
    // no drive test is queued.
    if (found == driveMasks.end()) found = driveMasks.emplace(type, input.hardware ? input.hardware->GetDrives(type) : 0).first;
    return found->second;
  };

  int32_t id = 0;       // the running number, over the whole run
  int32_t queued = 0;
  // A pass count of 0 or less queues nothing and returns 0.
  for (int32_t pass = 1; pass <= input.passes; ++pass) {
    for (const std::string& key : input.tickedKeys) {
      std::string component;
      int32_t code = 0;
      // Keys that do not split, such as root and component nodes, are skipped without using an ID.
      if (!SplitTestKey(key, component, code)) continue;
      if (component == "T1") {
        b.AddCPUTest(id++, code, 100000, input.cores, coreMask);
        ++queued;
      } else if (component == "T2") {
        b.AddMemoryTest(id++, code, 95);
        ++queued;
      } else if (component == "T8") {
        b.AddMonitorTest(id++, code, 1500);
        ++queued;
      } else if (component == "T7") {
        b.AddSoundTest(code, 50);
        // Sound, keyboard, serial, USB and mouse calls take no ID but still advance id, so
        // numbering counts them.
        ++id, ++queued;
      } else if (component == "T6") {
        // Codes 1 to 3 add a file test and code 4 a memory test. Any other code queues nothing but
        // still uses up an ID.
        if (code >= 1 && code <= 3) {
          b.AddVideoFileTest(code);
          ++queued;
        } else if (code == 4) {
          b.AddVideoMemoryTest(id, 4, 16, VideoMemoryColours(), 1500);
          ++queued;
        }
        ++id;
      } else if (component == "T9") {
        b.AddKeyboardTest();
        ++id, ++queued;
      } else if (component == "T11") {
        b.AddSerialTest(1, 1);
        ++id, ++queued;
      } else if (component == "T13") {
        b.AddUSBTest(1);
        ++id, ++queued;
      } else if (component == "T10") {
        b.AddMouseTest(code);
        ++id, ++queued;
      } else if (component == "T4" || component == "T5" || component == "T3") {
        const int32_t type = component == "T4" ? kDriveFixed : component == "T5" ? kDriveCdRom : kDriveRemovable;
        const int32_t mask = drivesOf(type);
        // Drive bits 0 to 25 are checked. For example, mask 0b101 with id 7 queues drives 0 and 2
        // with IDs 7 and 8.
        for (int32_t drive = 0; drive < 26; ++drive) {
          if ((mask & (1 << drive)) == 0) continue;
          if (type == kDriveFixed) b.AddHDDTest(id, code, drive, kRndTests, kFileMaxStep, kFileInitSize, kTrackPercent);
          if (type == kDriveCdRom) b.AddCDTest(id, code, drive, kRndTests, kFileMaxStep, kFileInitSize, kTrackPercent);
          if (type == kDriveRemovable) b.AddFDDTest(id, code, drive, kRndTests, kFileMaxStep, kFileInitSize, kTrackPercent);
          ++id, ++queued;
        }
      } else if (component == "T12") {
        // Without a facade, network tests are skipped.
        if (input.hardware == nullptr) continue;
        // Asked again for every network test of every pass.
        for (const int32_t card : OfferedNetCards(*input.hardware, input.netCardsNo)) {
          // Network tests neither take nor advance id, so the next test reuses the current number.
          b.AddNETCARDSTest(code, 4, card, g.NetcardReadIn, g.NetcardReadOut, g.NetcardWriteIn, g.NetcardWriteOut);
          ++queued;
        }
      }
    }
  }
  return queued;
}

std::vector<int32_t> OfferedNetCards(IHardwareFacade& hardware, int32_t count) {
  std::vector<int32_t> offered;
  // A count of zero or less gives no adapters without asking the facade.
  if (count <= 0) return offered;
  std::vector<std::string> names(static_cast<size_t>(count));
  std::vector<int32_t> types(static_cast<size_t>(count));
  hardware.GetNetCards(names, types);
  // The loop is bounded by both count and the size of types, in case GetNetCards resized the
  // vector.
  for (int32_t card = 0; card < count && card < static_cast<int32_t>(types.size()); ++card)
    if (IsOfferedNetCard(hardware, types[static_cast<size_t>(card)], card)) offered.push_back(card);
  return offered;
}

}  // namespace hvx::desk
