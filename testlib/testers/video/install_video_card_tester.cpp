// Puts CVideoCard into the tester factory the engine uses.
#include <memory>

#include "testlib/testers/video/cvideo_card.h"

namespace hvxtest {

void InstallVideoCardTester(TesterFactory& factory) {
  factory.setVideoCardMaker([] { return std::make_shared<CVideoCard>(); });
}

namespace {

// Installs the tester into the process-wide factory when the library is loaded.
struct VideoCardTesterRegistrar {
  VideoCardTesterRegistrar() { InstallVideoCardTester(TesterFactory::instance()); }
} const registrar;

}  // namespace
}  // namespace hvxtest
