#pragma once
// The tested computer in a test: the real HalvexRemoteClient as a second process with a system
// tree of its own; everything it prints is kept.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <string>

namespace hvx::desk::remote::testing {

// HalvexDesk in this process binds the libraries just built, as the program would beside them.
void bindBuiltLibraries();

class TestedComputer {
 public:
  explicit TestedComputer(const std::string& sysroot, const std::map<QString, QString>& extraEnv = {});
  ~TestedComputer();
  // Keeps the address sanitizer's store of freed blocks small, so that residentKiB() shows the
  // program's own memory; before start().
  void measureMemory();
  bool start(const QStringList& args);
  // Listens on loopback at `port` and says so.
  bool listen(uint16_t port);
  // Whether it printed `text`, waiting up to `ms`.
  bool saw(const std::string& text, int ms = 20000);
  std::size_t count(const std::string& text) const;
  qint64 pid() const { return process_.processId(); }
  // Resident memory of the program in KiB, from /proc/PID/status; -1 when it cannot be read.
  long residentKiB() const;
  void kill();
  const std::string& output() const { return output_; }

 private:
  QProcess process_;
  std::string output_;
};

}  // namespace hvx::desk::remote::testing
