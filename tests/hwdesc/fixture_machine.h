/*
 * Loads a recorded machine from a fixture folder and wires it into a Machine for the description
 * code. The folder's cpuid.txt becomes a CpuidTable, root/ becomes the system tree, and probes.txt
 * fills the answer maps of a FixtureProbe and gives the counter rate of a FakeTime. FakeTime moves
 * a simulated clock only on sleeps and tick reads, and FixtureProbe answers from its maps while
 * reading disk bytes through the live probe on the fixture's own tree. Before describing, tests
 * may change the public fields of either, for instance to make the first floppy query busy or to
 * refuse disk reads.
 */
#pragma once
// A recorded machine: a system tree, a CPUID table and the answers of its devices, read
// from tests/fixtures/hwdesc/<name>.
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "hwdesc/machine.h"

namespace hvx::hwdesc::testing {

// HVX_TEST_FIXTURES, when set, replaces the build-time HVX_FIXTURES_DIR. Either way "/hwdesc" is
// appended, so the variable names the parent of the hwdesc folder.
inline std::string fixturesDir() {
  const char* dir = std::getenv("HVX_TEST_FIXTURES");
  return std::string(dir != nullptr ? dir : HVX_FIXTURES_DIR) + "/hwdesc";
}

// Reads the whole file in binary mode so its bytes are kept as written. A file that cannot be
// opened throws rather than giving an empty string.
inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// A time-stamp counter running at a fixed rate against a clock that only moves when the
// code sleeps or reads the millisecond tick, so a measurement takes no real time.
class FakeTime final : public TimeSource {
 public:
  explicit FakeTime(uint64_t mhz, uint64_t counterStart = 0) : mhz_(mhz), counterStart_(counterStart) {}
  // The counter grows by mhz per simulated microsecond from counterStart. For example, at 3000 MHz
  // and the starting clock of one second, it reads counterStart plus 3,000,000,000.
  uint64_t timestampCounter() override { return counterStart_ + micros_ * mhz_; }
  std::optional<int64_t> monotonicMicros() override {
    // Clearing clockWorks lets a test simulate a machine whose monotonic clock cannot be read.
    if (!clockWorks) return std::nullopt;
    return static_cast<int64_t>(micros_);
  }
  int64_t tickMillis() override {
    micros_ += 1000;   // every look at the tick lets a millisecond pass
    // The clock advances before it is read, so two reads in a row differ by exactly one.
    return static_cast<int64_t>(micros_ / 1000);
  }
  // A sleep advances the clock at once and adds to slept, so a test can check how long the code
  // waited without waiting.
  void sleepMillis(int milliseconds) override {
    micros_ += static_cast<uint64_t>(milliseconds) * 1000;
    slept += milliseconds;
  }
  // These only count calls, so a test can check that every raise was matched by a restore.
  void raisePriority() override { ++raised; }
  void restorePriority() override { ++restored; }

  bool clockWorks = true;
  int slept = 0;
  int raised = 0;
  int restored = 0;

 private:
  uint64_t mhz_;
  uint64_t counterStart_;
  // The clock starts at one second, not zero.
  uint64_t micros_ = 1'000'000;
};

// Device answers from probes.txt; first sectors are read from the tree's /dev files with
// the real, read-only code.
class FixtureProbe final : public DeviceProbe {
 public:
  // live_ reads through the same tree, so "/dev/..." names resolve to files under the fixture's
  // root.
  explicit FixtureProbe(const platform::SysRoot& root) : live_(root) {}

  // A user without the right to read disks gets nothing, as the live probe would give.
  std::optional<std::string> readBytes(const std::string& device, uint64_t offset, size_t length) override {
    if (noDiskAccess) return std::nullopt;
    return live_.readBytes(device, offset, length);
  }
  // With floppyBusyOnce set, only the first query in this probe's life answers transient with no
  // geometry. Later queries answer from floppies, and an unrecorded device gets an answer with no
  // geometry.
  FloppyAnswer floppyGeometry(const std::string& device) override {
    ++floppyQueries;
    FloppyAnswer answer;
    if (floppyBusyOnce && floppyQueries == 1) {
      answer.transient = true;
      return answer;
    }
    if (auto it = floppies.find(device); it != floppies.end()) answer.geometry = it->second;
    return answer;
  }
  std::optional<int> cdromDriveStatus(const std::string& device) override {
    auto it = cdroms.find(device);
    return it == cdroms.end() ? std::nullopt : std::optional<int>(it->second);
  }
  std::optional<VolumeSpace> volumeSpace(const std::string& mountPoint) override {
    auto it = spaces.find(mountPoint);
    return it == spaces.end() ? std::nullopt : std::optional<VolumeSpace>(it->second);
  }
  void sleepMillis(int milliseconds) override { slept += milliseconds; }
  std::optional<std::pair<int, int>> keyRepeat(const std::string& device) override {
    auto it = repeats.find(device);
    return it == repeats.end() ? std::nullopt : std::optional<std::pair<int, int>>(it->second);
  }

  // Returns the recorded addresses in the order the inet records appeared in probes.txt.
  std::vector<InterfaceAddress> interfaceAddresses() override { return addresses; }

  std::vector<InterfaceAddress> addresses;
  std::map<std::string, std::pair<int, int>> repeats;
  std::map<std::string, FloppyGeometry> floppies;
  std::map<std::string, int> cdroms;
  std::map<std::string, VolumeSpace> spaces;
  bool floppyBusyOnce = false;
  bool noDiskAccess = false;
  // Counts every geometry query, the busy one included; the busy-once check depends on it.
  int floppyQueries = 0;
  int slept = 0;

 private:
  LiveDeviceProbe live_;
};

class FixtureMachine {
 public:
  // Members are initialized in declaration order, and root_ is built from folder_ and probe_ from
  // root_. Reordering those fields would construct them from members not yet built.
  explicit FixtureMachine(const std::string& name)
      : folder_(fixturesDir() + "/" + name), root_(folder_ + "/root"), probe_(root_) {
    std::string error;
    auto table = CpuidTable::parse(readText(folder_ + "/cpuid.txt"), &error);
    // A cpuid.txt that fails to parse stops the load with the parser's message, prefixed by the
    // fixture name.
    if (!table) throw std::runtime_error(name + "/cpuid.txt: " + error);
    cpuid_ = *table;
    uint64_t mhz = 0;
    std::istringstream probes(readText(folder_ + "/probes.txt"));
    std::string kind;
    // probes.txt is a run of whitespace-separated records, each a keyword followed by its fields.
    // A repeated device or mount point replaces the earlier answer, while inet records accumulate.
    while (probes >> kind) {
      if (kind == "tsc_mhz") {
        probes >> mhz;
      } else if (kind == "floppy") {
        std::string device;
        FloppyGeometry g;
        probes >> device >> g.cylinders >> g.heads >> g.sectorsPerTrack >> g.bytesPerSector;
        probe_.floppies[device] = g;
      } else if (kind == "cdrom") {
        std::string device;
        int status = 0;
        probes >> device >> status;
        probe_.cdroms[device] = status;
      } else if (kind == "inet") {
        InterfaceAddress address;
        probes >> address.interface >> address.address >> address.mask;
        probe_.addresses.push_back(address);
      } else if (kind == "repeat") {
        std::string device;
        std::pair<int, int> repeat;
        probes >> device >> repeat.first >> repeat.second;
        probe_.repeats[device] = repeat;
      } else if (kind == "space") {
        std::string mount;
        VolumeSpace space;
        probes >> mount >> space.totalBytes >> space.freeBytes >> space.maxNameLength;
        probe_.spaces[mount] = space;
      } else {
        // Any unknown keyword stops the load with an exception naming it.
        throw std::runtime_error(name + "/probes.txt: unknown line " + kind);
      }
    }
    // FakeTime is made last because its rate is known only once the whole file has been read. A
    // file with no tsc_mhz record leaves the rate at 0, so the counter never moves.
    time_ = std::make_unique<FakeTime>(mhz);
  }

  // Builds a fresh Machine on each call from the fixture's own tree, table, clock and probe.
  Machine machine() { return Machine{root_, cpuid_, *time_, probe_}; }
  const platform::SysRoot& root() const { return root_; }
  const std::string& folder() const { return folder_; }
  CpuidTable& cpuid() { return cpuid_; }
  FakeTime& time() { return *time_; }
  FixtureProbe& probe() { return probe_; }

 private:
  std::string folder_;
  platform::SysRoot root_;
  CpuidTable cpuid_;
  std::unique_ptr<FakeTime> time_;
  FixtureProbe probe_;
};

}  // namespace hvx::hwdesc::testing
