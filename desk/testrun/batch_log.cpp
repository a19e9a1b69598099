/*
 * Holds the process's one batch-log state and one BatchLogRun, and passes begin, line writes and
 * the start-record query to that run only while logging is on; ending always goes to the run.
 */
#include "desk/testrun/batch_log.h"

namespace hvx::desk {
namespace {

// All three are needed (window loaded, option ticked, a path); otherwise begin returns nullopt and
// lines report success without writing.
bool loggingOn(const BatchLogState& state) { return state.open && state.saveLog && !state.path.empty(); }

hvxtest::BatchLogRun& batchLogRun() {
  static hvxtest::BatchLogRun run;
  return run;
}

}  // namespace

BatchLogState& batchLogState() {
  static BatchLogState state;
  return state;
}

std::optional<hvxtest::BatchLogRefusal> BeginBatchLogRun(const std::function<bool()>& stillWanted) {
  const BatchLogState& state = batchLogState();
  if (!loggingOn(state)) return std::nullopt;
  const auto use = state.rewrite ? hvxtest::BatchLogUse::kRewrite : hvxtest::BatchLogUse::kAppend;
  return batchLogRun().begin(state.path, use, stillWanted);
}

bool SaveBatchLog(const std::string& text, std::string* error) {
  if (!loggingOn(batchLogState())) return true;
  return batchLogRun().line(text, error);
}

std::string BatchLogStartNotNoted() { return batchLogRun().begun() ? batchLogRun().recordNotWritten() : std::string(); }

// Not gated by loggingOn, so a begun run still ends after its state is cleared.
bool EndBatchLogRun(std::string* error) { return batchLogRun().end(error); }

}  // namespace hvx::desk
