#pragma once
// What a log missed of a run, as the user is told of it: each distinct reason its lines were
// lost, once, in the order first met, at most kMaxReasons of them and whether there were others;
// and the sentence that tells it. HalvexDesk's test window words its own logs so, and the tested
// computer words its batch log the same way for the controller.
#include <cstddef>
#include <string>
#include <vector>

#include "runtime/export.h"

namespace hvxtest {

class HVX_EXPORT MissedLines {
 public:
  static constexpr std::size_t kMaxReasons = 3;

  // A line was missed for `reason`: true when that is news (a reason not kept yet, or the first
  // one past kMaxReasons), false when it was told already.
  bool add(const std::string& reason);

  const std::vector<std::string>& reasons() const { return reasons_; }
  bool moreReasons() const { return moreReasons_; }

 private:
  std::vector<std::string> reasons_;
  bool moreReasons_ = false;
};

// "Not every line could be written to the <log> (a; then b; then c; and other reasons)." when
// the log received some of the run's lines, or "The <log> could not be written (a)." when none.
HVX_EXPORT std::string missedLinesSentence(const std::string& log, const std::vector<std::string>& reasons,
                                           bool moreReasons, bool gotLines);

}  // namespace hvxtest
