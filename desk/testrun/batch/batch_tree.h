#pragma once
// The batch window's tests tree as data: every node's key, caption and when it is present.
// The keys are what a batch file stores, so they are a format: "T0" the root, "T" + component
// type a component, that + "_" + test code a test.
#include <cstdint>
#include <string>
#include <vector>

namespace hvx::desk {

struct BatchTreeNode {
  std::string key;
  std::string caption;
  std::string parentKey;   // "" for the root
};

// What decides which optional nodes the tree has.
struct BatchTreeMachine {
  bool has64BitRegisters = false;   // HVX_CPUSuports64BitsRegisters and HVX_CPUIsWin64 both nonzero
  int32_t cores = 0;                // the SSSE3 test needs more than one
  int32_t netCards = 0;             // the three network tests need at least one adapter
};

// The nodes in the order they are added, which is also the order a batch run visits them.
std::vector<BatchTreeNode> BatchTreeNodes(const BatchTreeMachine& machine);

// A test key split into its component key ("T1") and its code; false for the root and the
// component nodes (no "_") or a code that is not a number.
bool SplitTestKey(const std::string& key, std::string& component, int32_t& code);

}  // namespace hvx::desk
