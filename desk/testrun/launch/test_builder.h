#pragma once
// The Add…Test builders of the run's engine; the interface itself is shared with the tested
// computer's request reader, and so is the adapter to the engine (testlib/engine/engine_builder.h).
#include <memory>

#include "remote_codec/test_builder.h"
#include "testlib/engine/test_main.h"

namespace hvx::desk {

// The builders of HVXTest's engine.
std::unique_ptr<remote_codec::ITestBuilder> testMainBuilder(std::shared_ptr<hvxtest::CTestMain> engine);

}  // namespace hvx::desk
