#pragma once
// One loopback plug and one system tree for the whole test program, COM1 being the plug: the
// serial library reads the tree's place once per process. Every test starts with the plug
// echoing.
#include "tests/support/pty_plug.h"

namespace hvxtest::testing {

hvx::testsupport::PtyPlug& Plug();
// The tree; a test skips when it cannot show the plug (Tree().available()).
const hvx::testsupport::SerialTree& Tree();

}  // namespace hvxtest::testing
