#pragma once
// What the tested side prints, bounded: a peer decides how often most of its lines come, so a
// terminal or a log it is written to would otherwise fill as fast as a peer can ask. Lines of
// one kind are printed as they come up to a burst; beyond it one line of the kind a second as
// it comes, and once a second the newest one left out with "(and N more like it)" for the
// others of its kind left out before it: at most two lines of a kind a second.
// A line's kind is its beginning, where the program's own words stand, with every run of
// digits counted as one digit: "<- 22 keep-alive" and "<- 5 ignored" are two kinds,
// "<- 5 ignored" and "<- 77 ignored" one.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace hvx::remoteclient {

class CollapsedLines final : public std::streambuf {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Lines of a kind printed at once, and how many a second once they are spent.
  static constexpr double kBurst = 20;
  static constexpr double kLinesPerSecond = 1;
  // The characters of a line that decide its kind.
  static constexpr std::size_t kKindChars = 20;

  explicit CollapsedLines(std::ostream& out, Clock clock = std::chrono::steady_clock::now);
  // What was left out is told at the end.
  ~CollapsedLines() override;
  // Prints the newest line left out of each kind with the count of the others, so a flood that
  // has stopped is still told; called once a second.
  void release();
  static std::string kindOf(std::string_view line);

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  struct Kind {
    double tokens = kBurst;
    std::chrono::steady_clock::time_point refilled;
    std::size_t leftOut = 0;
    std::string lastLeftOut;
  };
  void take(std::string_view text);
  void line(const std::string& text);
  bool spend(Kind& kind);
  void tell(Kind& kind);

  std::ostream& out_;
  Clock clock_;
  std::string partial_;   // the line still arriving
  std::map<std::string, Kind> kinds_;
};

}  // namespace hvx::remoteclient
