#pragma once
// The queue of a batch run: every ticked test of the tests tree once per pass, with the fixed
// parameters of its kind, on one builder (the run's engine, or the test request for the tested
// computer; the route is chosen once for the whole run by the caller).
#include <cstdint>
#include <string>
#include <vector>

#include "desk/main/global_settings.h"
#include "desk/pages/main_window_services.h"
#include "desk/testrun/launch/test_builder.h"

namespace hvx::desk {

struct BatchQueueInput {
  std::vector<std::string> tickedKeys;   // ticked nodes in tree order (root and components too)
  int32_t passes = 1;
  int32_t cores = 0;                     // the processor tests' core count
  int32_t netCardsNo = 0;                // adapters found when the batch window loaded
  IHardwareFacade* hardware = nullptr;   // drives and adapters
  const GlobalSettingsRecord* globals = nullptr;   // the network tests' paths; null: GlobalSettings()
};

// Queues the batch; returns the number of tests queued. A builder's run-time error reaches
// the caller.
int32_t QueueBatchTests(const BatchQueueInput& input, remote_codec::ITestBuilder& builder);

// The indexes of the adapters a batch tests, of the `count` the facade lists: those
// IsOfferedNetCard offers (not loopback, not a virtual interface), asked of the facade now.
std::vector<int32_t> OfferedNetCards(IHardwareFacade& hardware, int32_t count);

// The processor tests' core mask: cores entries 1 and a last entry 0.
std::vector<uint8_t> BatchCoreMask(int32_t cores);

// The number of passes from the passes field (rounded half to even): 1 when it is empty; false
// for a text that is no number or lies outside 1 … 1000.
bool ParseBatchPasses(const std::string& text, int32_t& passes);

}  // namespace hvx::desk
