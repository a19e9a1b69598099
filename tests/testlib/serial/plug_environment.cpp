/*
 * Registers one gtest global environment that enters its own mount namespace, starts the loopback
 * plug, builds the system tree on it and points HVX_SYSROOT at the tree's root before the tests
 * run. Plug() and Tree() hand both out and are valid only between its SetUp and TearDown.
 */
#include "tests/testlib/serial/plug_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace hvxtest::testing {
namespace {

class PlugEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Before the plug starts its thread: a user namespace needs a process of one thread.
    std::string unused;
    hvx::testsupport::ownMountNamespace(unused);
    plug = std::make_unique<hvx::testsupport::PtyPlug>();
    tree = std::make_unique<hvx::testsupport::SerialTree>(*plug);
    ::setenv("HVX_SYSROOT", tree->rootPath().c_str(), 1);
  }
  void TearDown() override {
    // The tree was built over the plug, so it is released first.
    tree.reset();
    plug.reset();
  }

  std::unique_ptr<hvx::testsupport::PtyPlug> plug;
  std::unique_ptr<hvx::testsupport::SerialTree> tree;
};

PlugEnvironment* const environment =
    static_cast<PlugEnvironment*>(::testing::AddGlobalTestEnvironment(new PlugEnvironment));

}  // namespace

hvx::testsupport::PtyPlug& Plug() { return *environment->plug; }

const hvx::testsupport::SerialTree& Tree() { return *environment->tree; }

}  // namespace hvxtest::testing
