/*
 * Runs the built HalvexRemoteClient as a child process and turns its merged output into lines.
 * Each chunk from readyRead or finished goes through take(), which splits off complete lines.
 * Lines starting with a countOnly prefix are tallied instead of kept, and the rest are appended to
 * the kept output. saw(), line() and count() search that kept text, with saw() and finished()
 * waiting through pumpUntil until their condition holds. The environment, memory and file-size
 * settings change the QProcess, so they must come before start().
 */
#include "tests/desk_remote/tested_computer.h"

#include <QProcessEnvironment>
#include <sys/resource.h>

#include <csignal>

#include <cstdlib>
#include <fstream>
#include <string_view>

#include "runtime/native_binding.h"
#include "tests/desk_remote/fault_peer.h"

namespace hvx::desk::remote::testing {

namespace {

// Folder of the built program and libraries: HVX_BIN_DIR when set, else the current directory.
std::string binFolder() {
  const char* bin = std::getenv("HVX_BIN_DIR");
  return bin ? bin : ".";
}

}  // namespace

void bindBuiltLibraries() {
  // Each name is bound to lib<name>.so in that folder, e.g. HalvexCPU to <bin>/libHalvexCPU.so.
  for (const char* library : {"HalvexNICTest", "HalvexDisc", "HalvexCPU", "HalvexMem"})
    NativeLibrary::overridePath(library, binFolder() + "/lib" + library + ".so");
}

TestedComputer::TestedComputer(const std::string& sysroot, const std::map<QString, QString>& extraEnv) {
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  if (!sysroot.empty()) e.insert("HVX_SYSROOT", QString::fromStdString(sysroot));
  for (const auto& [name, value] : extraEnv) e.insert(name, value);
  process_.setProcessEnvironment(e);
  process_.setProcessChannelMode(QProcess::MergedChannels);
  // A chunk may end mid-line; take() keeps that tail in partial_ until its newline arrives.
  QObject::connect(&process_, &QProcess::readyRead, [this] { take(process_.readAll()); });
  // A last line without its end is kept once the program has gone.
  QObject::connect(&process_, &QProcess::finished, [this] {
    take(process_.readAll());
    if (!partial_.empty()) take("\n");
  });
}

TestedComputer::~TestedComputer() {
  if (process_.state() != QProcess::NotRunning) kill();
}

void TestedComputer::countOnly(const std::vector<std::string>& prefixes) {
  // A prefix given twice gets two entries, so a matching line is tallied in both and count() sums
  // them.
  for (const std::string& prefix : prefixes) counted_.emplace_back(prefix, 0);
}

void TestedComputer::measureMemory() {
  QProcessEnvironment e = process_.processEnvironment();
  // Appends to whatever ASAN_OPTIONS already held, with ':' separating the options.
  e.insert("ASAN_OPTIONS", e.value("ASAN_OPTIONS") + ":quarantine_size_mb=1:thread_local_quarantine_size_kb=64");
  process_.setProcessEnvironment(e);
}

void TestedComputer::limitFileSize(std::size_t bytes) {
  // The modifier runs in the child before the program is executed, so only the program gets the
  // limit, as both soft and hard value.
  process_.setChildProcessModifier([bytes] {
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_DFL);
  });
}

bool TestedComputer::start(const QStringList& args) {
  process_.start(QString::fromStdString(binFolder() + "/HalvexRemoteClient"), args);
  // False when the program had not started within 20 seconds.
  return process_.waitForStarted(20000);
}

bool TestedComputer::listen(uint16_t port) {
  return start({"--listen", QString::number(port)}) && saw("listening on 127.0.0.1");
}

bool TestedComputer::saw(const std::string& text, int ms) {
  return pumpUntil([&] { return output_.find(text) != std::string::npos; }, ms);
}

std::string TestedComputer::line(const std::string& text, int ms) {
  if (!saw(text, ms)) return {};
  // The first occurrence in the kept output decides which line is returned.
  const std::size_t at = output_.find(text);
  const std::size_t start = output_.rfind('\n', at);
  const std::size_t from = start == std::string::npos ? 0 : start + 1;
  // With no newline after the match, npos - from makes substr take the rest of the output.
  return output_.substr(from, output_.find('\n', at) - from);
}

std::size_t collapsedBeside(std::string_view line) {
  constexpr std::string_view kOpen = " (and ", kClose = " more like it)";
  // For "x (and 12 more like it)" the digits between kOpen and kClose give 12. A non-digit gives
  // 0, and so does an empty number, because the loop never runs.
  if (line.size() < kClose.size() || line.substr(line.size() - kClose.size()) != kClose) return 0;
  const std::size_t open = line.rfind(kOpen);
  if (open == std::string_view::npos) return 0;
  const std::string_view number = line.substr(open + kOpen.size(), line.size() - kClose.size() - open - kOpen.size());
  std::size_t n = 0;
  for (const char c : number) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

std::size_t TestedComputer::count(const std::string& text) const {
  std::size_t n = 0;
  for (const auto& [prefix, lines] : counted_)
    if (prefix == text) n += lines;
  // Searching from at + 1 also finds overlapping matches, e.g. "aa" twice in "aaa".
  for (auto at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1)) {
    const std::size_t start = output_.rfind('\n', at);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    n += 1 + collapsedBeside(std::string_view(output_).substr(from, output_.find('\n', at) - from));
  }
  return n;
}

bool TestedComputer::finished(int ms) {
  return pumpUntil([&] { return process_.state() == QProcess::NotRunning; }, ms);
}

long TestedComputer::residentKiB() const {
  std::ifstream status("/proc/" + std::to_string(pid()) + "/status");
  for (std::string l; std::getline(status, l);)
    if (l.rfind("VmRSS:", 0) == 0) return std::stol(l.substr(6));
  return -1;
}

void TestedComputer::kill() {
  process_.kill();
  // Waits up to 5 seconds for the end, which also lets the finished handler take the last output.
  process_.waitForFinished(5000);
}

void TestedComputer::take(const QByteArray& text) {
  partial_ += text.toStdString();
  std::size_t start = 0;
  for (std::size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
    // The view stays valid because partial_ is left unchanged until the erase after the loop.
    const std::string_view l(partial_.data() + start, end - start);
    bool onlyCounted = false;
    ++printedLines_;
    for (auto& [prefix, lines] : counted_)
      if (l.substr(0, prefix.size()) == prefix) {
        lines += 1 + collapsedBeside(l);
        onlyCounted = true;
      }
    // A line matching a prefix is dropped from output_ but is still counted in printedLines_.
    if (!onlyCounted) output_.append(l).append("\n");
  }
  // Only consumed lines are erased; an unterminated tail waits for the next chunk.
  partial_.erase(0, start);
}

}  // namespace hvx::desk::remote::testing
