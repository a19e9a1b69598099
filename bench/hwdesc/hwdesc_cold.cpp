// Cold and warm times of each description class, the whole machine in a fresh process, and
// `lshw -xml` on the same machine beside it as a ratio. Each cold figure is the first call in
// a process of its own; runs of the classes and of lshw are interleaved, medians reported.
//   hwdesc_cold [rounds]          the table (default 5 rounds)
//   hwdesc_cold --class <code>    (child) first call, then the median of 20 warm calls, in µs
//   hwdesc_cold --machine         (child) every class but the processor and modems once, in µs
#include <libxml/tree.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hwdesc/halvex_disc.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct ClassEntry {
  const char* name;
  int32_t code;
  int32_t index;
};

// The processor's clock measurement sleeps 300 ms by design and modems talk to the modem
// for seconds: both are left out, as the targets leave them out.
constexpr ClassEntry kClasses[] = {
    {"memory", HXHW_MEMORY, 0},           {"floppy_drives", HXHW_FLOPPY_DRIVES, 0},
    {"hard_disks", HXHW_HARD_DISKS, 0},   {"cdrom_dvd_drives", HXHW_CDROM_DVD_DRIVES, 0},
    {"video_cards", HXHW_VIDEO_CARDS, 0}, {"network_adapters", HXHW_NETWORK_ADAPTERS, 0},
    {"keyboards", HXHW_KEYBOARDS, 0},     {"mice", HXHW_MICE, 0},
    {"monitors", HXHW_MONITORS, 0},       {"sound_cards", HXHW_SOUND_CARDS, 0},
    {"serial_ports", HXHW_SERIAL_PORTS, 0}, {"parallel_ports", HXHW_PARALLEL_PORTS, 0},
    {"system_information", HXHW_SYSTEM_INFORMATION, 0}, {"pci_devices", HXHW_PCI_DEVICES, 0},
    {"usb_devices", HXHW_USB_DEVICES, 0}, {"system_devices", HXHW_SYSTEM_DEVICES, 0},
    {"ide", HXHW_IDE, 0},                 {"hosts_file", HXHW_FILE, 7},
};

double describeOnce(int32_t code, int32_t index) {
  const auto start = Clock::now();
  xmlDocPtr doc = nullptr;
  HXHW_GetXMLDescription(&doc, code, index);
  const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  xmlFreeDoc(doc);
  return micros;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Runs a program and returns its standard output and wall time in µs.
std::pair<std::string, double> spawn(const std::vector<std::string>& argv, bool keepOutput) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {"", 0};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const auto start = Clock::now();
  const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::string out;
  char buffer[65536];
  ssize_t got = 0;
  while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
    if (keepOutput) out.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipeFds[0]);
  int status = 0;
  if (rc == 0) ::waitpid(pid, &status, 0);
  const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"", -1};
  return {out, micros};
}

std::string findLshw() {
  for (const char* path : {"/usr/bin/lshw", "/usr/sbin/lshw", "/sbin/lshw"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return {};
}

std::string selfPath() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--class") == 0) {
    const int32_t code = std::atoi(argv[2]);
    const int32_t index = code == HXHW_FILE ? 7 : 0;
    const double cold = describeOnce(code, index);
    std::vector<double> warm;
    for (int i = 0; i < 20; ++i) warm.push_back(describeOnce(code, index));
    std::printf("%.1f %.1f\n", cold, median(warm));
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--machine") == 0) {
    const auto start = Clock::now();
    for (const ClassEntry& c : kClasses) describeOnce(c.code, c.index);
    std::printf("%.1f\n", std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    return 0;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string self = selfPath();
  const std::string lshw = findLshw();
  std::vector<std::vector<double>> cold(std::size(kClasses)), warm(std::size(kClasses));
  std::vector<double> machine, machineProcess, lshwTimes;
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < std::size(kClasses); ++i) {
      const auto [out, micros] = spawn({self, "--class", std::to_string(kClasses[i].code)}, true);
      double c = 0, w = 0;
      if (micros > 0 && std::sscanf(out.c_str(), "%lf %lf", &c, &w) == 2) {
        cold[i].push_back(c);
        warm[i].push_back(w);
      }
    }
    const auto [out, micros] = spawn({self, "--machine"}, true);
    if (micros > 0) {
      machine.push_back(std::atof(out.c_str()));
      machineProcess.push_back(micros);
    }
    if (!lshw.empty()) {
      const auto [ignored, lshwMicros] = spawn({lshw, "-xml", "-quiet"}, false);
      if (lshwMicros > 0) lshwTimes.push_back(lshwMicros);
    }
  }
  std::printf("%-20s %12s %12s   (median of %d rounds, µs)\n", "class", "cold", "warm", rounds);
  for (size_t i = 0; i < std::size(kClasses); ++i) {
    std::printf("%-20s %12.1f %12.1f\n", kClasses[i].name, median(cold[i]), median(warm[i]));
  }
  std::printf("whole machine without the processor: %.2f ms in the calls, %.2f ms for the fresh process\n",
              median(machine) / 1000, median(machineProcess) / 1000);
  if (lshwTimes.empty()) {
    std::printf("lshw -xml: not installed\n");
  } else {
    std::printf("lshw -xml: %.2f ms; ours / lshw = %.3f (fresh process)\n", median(lshwTimes) / 1000,
                median(machineProcess) / median(lshwTimes));
  }
  return 0;
}
