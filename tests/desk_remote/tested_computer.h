#pragma once
// The tested computer in a test: the real HalvexRemoteClient as a second process, with a system
// tree of its own or the machine's; what it prints is kept, except lines a test only counts.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hvx::desk::remote::testing {

// HalvexDesk in this process binds the libraries just built, as the program would beside them.
void bindBuiltLibraries();

class TestedComputer {
 public:
  // `sysroot` "" leaves the program on this machine's own system tree.
  explicit TestedComputer(const std::string& sysroot = {}, const std::map<QString, QString>& extraEnv = {});
  ~TestedComputer();
  // Lines that start with one of `prefixes` are only counted, so a flood of them is never
  // kept; before start().
  void countOnly(const std::vector<std::string>& prefixes);
  // Keeps the address sanitizer's store of freed blocks small, so that residentKiB() shows the
  // program's own memory; before start().
  void measureMemory();
  // Starts the program under a file-size limit of `bytes` (as "ulimit -f" sets one), with the
  // signal that limit raises at its default (ending the process); before start().
  void limitFileSize(std::size_t bytes);
  bool start(const QStringList& args);
  // Listens on loopback at `port` and says so.
  bool listen(uint16_t port);
  // Whether it printed `text`, waiting up to `ms`: by default long enough for a loaded machine.
  bool saw(const std::string& text, int ms = 60000);
  // The first kept line that contains `text`, waiting for it up to `ms`; "" when none came.
  std::string line(const std::string& text, int ms = 60000);
  // How often `text` was printed; a counted prefix also counts the lines only counted. A line
  // the program collapsed, "... (and N more like it)", counts N + 1 times.
  std::size_t count(const std::string& text) const;
  // Lines the program printed, each collapsed line once.
  std::size_t printedLines() const { return printedLines_; }
  // Whether the program has ended, waiting up to `ms`.
  bool finished(int ms);
  int exitCode() const { return process_.exitCode(); }
  qint64 pid() const { return process_.processId(); }
  // Resident memory of the program in KiB, from /proc/PID/status; -1 when it cannot be read.
  long residentKiB() const;
  void kill();
  // Every line kept so far.
  const std::string& output() const { return output_; }

 private:
  void take(const QByteArray& text);

  QProcess process_;
  std::string output_;
  std::string partial_;   // the line still arriving
  std::vector<std::pair<std::string, std::size_t>> counted_;
  std::size_t printedLines_ = 0;
};

// The lines a collapsed line "... (and N more like it)" stands for besides itself: N, or 0.
std::size_t collapsedBeside(std::string_view line);

}  // namespace hvx::desk::remote::testing
