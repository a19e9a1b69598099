#include "testlib/log/missed_lines.h"

#include <algorithm>

namespace hvxtest {

bool MissedLines::add(const std::string& reason) {
  if (std::find(reasons_.begin(), reasons_.end(), reason) != reasons_.end()) return false;
  if (reasons_.size() < kMaxReasons) {
    reasons_.push_back(reason);
    return true;
  }
  // Past the kept ones only that there were more is told, once.
  const bool news = !moreReasons_;
  moreReasons_ = true;
  return news;
}

std::string missedLinesSentence(const std::string& log, const std::vector<std::string>& reasons, bool moreReasons,
                                bool gotLines) {
  std::string told;
  for (const std::string& reason : reasons) told += (told.empty() ? "" : "; then ") + reason;
  if (moreReasons) told += "; and other reasons";
  // A log that received some of the run's lines is not one that "could not be written".
  const std::string what = gotLines ? "Not every line could be written to the " + log : "The " + log + " could not be written";
  return what + " (" + told + ").";
}

}  // namespace hvxtest
