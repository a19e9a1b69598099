#include "tests/desk_remote/tested_computer.h"

#include <QProcessEnvironment>

#include <cstdlib>
#include <fstream>

#include "runtime/native_binding.h"
#include "tests/desk_remote/fault_peer.h"

namespace hvx::desk::remote::testing {

void bindBuiltLibraries() {
  const char* bin = std::getenv("HVX_BIN_DIR");
  for (const char* library : {"HalvexNICTest", "HalvexDisc", "HalvexCPU", "HalvexMem"})
    NativeLibrary::overridePath(library, std::string(bin ? bin : ".") + "/lib" + library + ".so");
}

TestedComputer::TestedComputer(const std::string& sysroot, const std::map<QString, QString>& extraEnv) {
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  e.insert("HVX_SYSROOT", QString::fromStdString(sysroot));
  for (const auto& [name, value] : extraEnv) e.insert(name, value);
  process_.setProcessEnvironment(e);
  process_.setProcessChannelMode(QProcess::MergedChannels);
  QObject::connect(&process_, &QProcess::readyRead, [this] { output_ += process_.readAll().toStdString(); });
}

TestedComputer::~TestedComputer() {
  if (process_.state() != QProcess::NotRunning) kill();
}

void TestedComputer::measureMemory() {
  QProcessEnvironment e = process_.processEnvironment();
  e.insert("ASAN_OPTIONS", e.value("ASAN_OPTIONS") + ":quarantine_size_mb=1:thread_local_quarantine_size_kb=64");
  process_.setProcessEnvironment(e);
}

bool TestedComputer::start(const QStringList& args) {
  const char* bin = std::getenv("HVX_BIN_DIR");
  process_.start(QString::fromStdString(std::string(bin ? bin : ".") + "/HalvexRemoteClient"), args);
  return process_.waitForStarted(20000);
}

bool TestedComputer::listen(uint16_t port) {
  return start({"--listen", QString::number(port)}) && saw("listening on 127.0.0.1");
}

bool TestedComputer::saw(const std::string& text, int ms) {
  return pumpUntil([&] { return output_.find(text) != std::string::npos; }, ms);
}

std::size_t TestedComputer::count(const std::string& text) const {
  std::size_t n = 0;
  for (auto at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1)) ++n;
  return n;
}

long TestedComputer::residentKiB() const {
  std::ifstream status("/proc/" + std::to_string(pid()) + "/status");
  for (std::string l; std::getline(status, l);)
    if (l.rfind("VmRSS:", 0) == 0) return std::stol(l.substr(6));
  return -1;
}

void TestedComputer::kill() {
  process_.kill();
  process_.waitForFinished(5000);
}

}  // namespace hvx::desk::remote::testing
