/*
 * Turns a fixed table of components and their tests into the flat node list of the batch tree, and
 * splits a test key back into its parts. BatchTreeNodes walks components() in table order, adding
 * each component under the root "T0" and then each of its tests that present() keeps for the given
 * BatchTreeMachine, keyed as component key + "_" + code. SplitTestKey reverses that key for test
 * nodes only.
 */
#include "desk/testrun/batch/batch_tree.h"

#include <charconv>

namespace hvx::desk {
namespace {

// key is both the component node's key and the parent key of its tests; tests holds (code,
// caption) pairs in the order they are shown.
struct Component {
  const char* key;
  const char* caption;
  std::vector<std::pair<int32_t, const char*>> tests;
};

// Component order of the tree: not the order of the component numbers.
const std::vector<Component>& components() {
  // Built once on the first call and handed out by reference; a code may repeat across components
  // (4 is "Linear Seek" in T4, T5 and T3) because the key carries the component.
  static const std::vector<Component> table = {
      {"T1", "Processor",
       {{1, "16 bits registers test"}, {2, "32 bits registers test"}, {4, "16 bits arithmetical operations test"},
        {8, "32 bits arithmetical operations test"}, {32, "16 bits logical operations test"},
        {64, "32 bits logical operations test"}, {128, "Floating point operations test"}, {16, "String operations test"},
        {256, "MMX registers test"}, {512, "MMX operations test"}, {1048576, "64 bits registers test"},
        {4194304, "SSSE3 operations test"}}},
      {"T2", "Memory",
       {{1, "Main data patterns"}, {2, "Walking ones"}, {4, "Walking zeros"}, {8, "Moving inversion"}, {16, "Flood 0"},
        {32, "Flood 1"}, {64, "Checkerboard"}, {128, "Inverted Checkerboard"}}},
      {"T4", "Hard drives",
       {{1, "Sequential Read Write"}, {2, "Random Read Write "}, {4, "Linear Seek"}, {8, "Random Seek"},
        {16, "Funnel Seek"}, {32, "Quick Test"}}},
      {"T5", "CD/DVD drives", {{4, "Linear Seek"}, {8, "Random Seek"}, {16, "Funnel Seek "}, {32, "Quick Test"}}},
      {"T3", "Floppy drives",
       {{1, "Sequential Read Write"}, {2, "Random Read Write "}, {4, "Linear Seek"}, {8, "Random Seek"},
        {16, "Funnel Seek "}, {32, "Quick Test"}}},
      {"T6", "Display adapters",
       {{1, "AVI file display"}, {2, "MPEG-1 file display"}, {3, "MPEG-2 file display"}, {4, "Video card memory"}}},
      {"T8", "Monitor", {{1, "Red color"}, {2, "Green color"}, {4, "Blue color"}}},
      {"T12", "Network", {{1, "Ping test"}, {2, "Read test"}, {3, "Write test"}}},
      {"T7", "Sound",
       {{1, "MIDI file, Left channel"}, {2, "MIDI file, Right channel"}, {4, "MIDI file, Both channels"},
        {8, "WAV file, Left channel"}, {16, "WAV file, Right channel"}, {32, "WAV file, Both channels"},
        {64, "Speakers test"}}},
      {"T9", "Keyboard", {{1, "Keys"}}},
      {"T10", "Mouse", {{1, "Mouse movement"}, {2, "Mouse clicks"}, {4, "Mouse drag and drop"}}},
      {"T11", "Serial ports", {{1, "Send/Receive Data (various speed)"}}},
      {"T13", "USB ports", {{1, "Send/Receive Data"}}},
  };
  return table;
}

// Only these three cases are optional; every other test, and every component node, is kept.
// Example: cores = 1 drops T1_4194304; netCards = 0 drops all three T12 tests.
bool present(const std::string& component, int32_t code, const BatchTreeMachine& machine) {
  if (component == "T1" && code == 1048576) return machine.has64BitRegisters;
  if (component == "T1" && code == 4194304) return machine.cores > 1;
  if (component == "T12") return machine.netCards != 0;
  return true;
}

}  // namespace

std::vector<BatchTreeNode> BatchTreeNodes(const BatchTreeMachine& machine) {
  // The root's empty parent key marks it; every parent is added before its children, so a caller
  // can look up each parentKey among the nodes already made.
  std::vector<BatchTreeNode> nodes{{"T0", "All tests", ""}};
  for (const Component& component : components()) {
    // The component node is added even when present() drops all of its tests, so "Network" stays
    // with no children when netCards is 0.
    nodes.push_back({component.key, component.caption, "T0"});
    // Example: the Memory test with code 16 gets key "T2_16" under parent "T2".
    for (const auto& [code, caption] : component.tests)
      if (present(component.key, code, machine))
        nodes.push_back({std::string(component.key) + "_" + std::to_string(code), caption, component.key});
  }
  return nodes;
}

// Example: "T4_32" gives "T4" and 32; "T0" and "T1" have no "_" and give false. On false,
// component is left untouched.
bool SplitTestKey(const std::string& key, std::string& component, int32_t& code) {
  const auto underscore = key.find('_');
  if (underscore == std::string::npos) return false;
  const char* first = key.data() + underscore + 1;
  const char* last = key.data() + key.size();
  // Parses a decimal int32_t; a leading minus is accepted, so "T1_-5" gives code -5.
  const auto [end, error] = std::from_chars(first, last, code);
  // Rejects "T1_" (first == last), "T1_3x" (end short of last) and values that do not fit in
  // int32_t; for "T1_3x", code has already been set to 3.
  if (error != std::errc() || end != last || first == last) return false;
  component = key.substr(0, underscore);
  return true;
}

}  // namespace hvx::desk
