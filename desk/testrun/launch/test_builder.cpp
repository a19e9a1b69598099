/*
 * Wraps the given engine in the engine's builder adapter, so tests are queued through the shared
 * builder interface.
 */
#include "desk/testrun/launch/test_builder.h"

#include "testlib/engine/engine_builder.h"

using hvx::remote_codec::ITestBuilder;

namespace hvx::desk {

std::unique_ptr<ITestBuilder> testMainBuilder(std::shared_ptr<hvxtest::CTestMain> engine) {
  return std::make_unique<hvxtest::EngineBuilder>(std::move(engine));
}

}  // namespace hvx::desk
