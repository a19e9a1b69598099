// Puts CSoundCard into the tester factory the engine uses.
#include <memory>

#include "testlib/testers/sound/csound_card.h"

namespace hvxtest {

void InstallSoundCardTester(TesterFactory& factory) {
  factory.setSoundCardMaker([] { return std::make_shared<CSoundCard>(); });
}

namespace {

// Installs the tester into the process-wide factory when the library is loaded.
struct SoundCardTesterRegistrar {
  SoundCardTesterRegistrar() { InstallSoundCardTester(TesterFactory::instance()); }
} const registrar;

}  // namespace
}  // namespace hvxtest
