// libFuzzer over everything that parses a system tree: each input rewrites files of a copy of
// a recorded machine (the Intel desktop, with its modem and serial ports), then every
// description class, the serial-port map, the port guard, the network adapter list and the
// configuration files read that tree. The processor class runs on a clock that needs no real
// time. A crash, a sanitizer report or a hang is a finding.
//
// Input: records of [file number: 2 bytes][length: 2 bytes][content], file numbers taken
// modulo the tree's files in name order.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hwdesc/get_description.h"
#include "nictest/adapter.h"
#include "platform/config_files.h"
#include "platform/port_guard.h"
#include "platform/serial_ports.h"
#include "tests/hwdesc/fixture_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace hvx;

struct Tree {
  fs::path root;
  std::vector<fs::path> files;           // regular files, sorted
  std::vector<std::string> originals;    // their contents, to put back after each input
};

Tree& tree() {
  static Tree instance = [] {
    Tree t;
    t.root = fs::temp_directory_path() / ("hvx-fuzz-tree-" + std::to_string(::getpid()));
    fs::remove_all(t.root);
    fs::copy(fs::path(HVX_FIXTURES_DIR) / "hwdesc/intel-desktop/root", t.root,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::create_directories(t.root / "run/lock");
    for (const auto& entry : fs::recursive_directory_iterator(t.root)) {
      if (entry.is_regular_file() && !entry.is_symlink()) t.files.push_back(entry.path());
    }
    std::sort(t.files.begin(), t.files.end());
    for (const fs::path& file : t.files) {
      std::ifstream in(file, std::ios::binary);
      t.originals.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::atexit([] { fs::remove_all(tree().root); });
    return t;
  }();
  return instance;
}

void write(const fs::path& file, const uint8_t* data, size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void describeEverything(const platform::SysRoot& root) {
  hwdesc::CpuidTable cpuid = *hwdesc::CpuidTable::parse(
      hvx::hwdesc::testing::readText(std::string(HVX_FIXTURES_DIR) + "/hwdesc/intel-desktop/cpuid.txt"));
  hwdesc::testing::FakeTime time(3000);
  hwdesc::testing::FixtureProbe probe(root);
  hwdesc::Machine machine{root, cpuid, time, probe};
  hwdesc::LibxmlRuntime runtime;
  for (int32_t component = 0; component < 20; ++component) {
    hwdesc::DescriptionLastError error;
    xmlDoc* doc = nullptr;
    hwdesc::getXmlDescription(&doc, component, 0, machine, runtime, error);
    if (doc != nullptr) xmlFreeDoc(doc);
  }
  hwdesc::DescriptionLastError error;
  hwdesc::numberOfCores(root, error);
}

void readPortsAndAdapters(const platform::SysRoot& root) {
  const platform::SerialPortMap ports = platform::SerialPortMap::build(root);
  for (const platform::SerialPort& port : ports.ports()) platform::portRefusal(root, port.device, port.name);
  for (const nic::Adapter& adapter : nic::readAdapters(root, std::nullopt)) nic::readCounters(root, adapter.name);
  for (int32_t id = 1; id <= 8; ++id) platform::readConfigFile(id, root, 64 * 1024);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Tree& t = tree();
  std::vector<size_t> changed;
  while (size >= 4) {
    const size_t index = (size_t{data[0]} | size_t{data[1]} << 8) % t.files.size();
    const size_t length = std::min<size_t>(size_t{data[2]} | size_t{data[3]} << 8, size - 4);
    write(t.files[index], data + 4, length);
    changed.push_back(index);
    data += 4 + length;
    size -= 4 + length;
  }
  const platform::SysRoot root(t.root.string());
  describeEverything(root);
  readPortsAndAdapters(root);
  for (size_t index : changed) {
    const std::string& original = t.originals[index];
    write(t.files[index], reinterpret_cast<const uint8_t*>(original.data()), original.size());
  }
  return 0;
}
