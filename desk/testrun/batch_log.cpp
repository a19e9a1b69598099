#include "desk/testrun/batch_log.h"

#include "testlib/log/log_file.h"

namespace hvx::desk {
namespace {

bool loggingOn(const BatchLogState& state) { return state.open && state.saveLog && !state.path.empty(); }

}  // namespace

BatchLogState& batchLogState() {
  static BatchLogState state;
  return state;
}

bool SaveBatchLog(const std::string& text, std::string* error) {
  const BatchLogState& state = batchLogState();
  if (!loggingOn(state)) return true;
  return hvxtest::appendBatchLogLine(state.path, text, error);
}

bool EmptyBatchLogForRun(std::string* error) {
  const BatchLogState& state = batchLogState();
  if (!loggingOn(state) || !state.rewrite) return true;
  return hvxtest::emptyBatchLog(state.path, error);
}

}  // namespace hvx::desk
