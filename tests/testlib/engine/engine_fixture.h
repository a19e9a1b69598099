/*
 * Builds a CTestMain whose collaborators are all fakes writing to one shared Journal, so a test
 * can queue work, call ExecuteTests and compare journal lines. Each factory maker creates a new
 * fake on demand, gives it this fixture's script slot for its kind and records it in a per-kind
 * vector. Window makers route each window's user action through windowUser. The pump journals
 * "pump" on every pump, the client writes the engine's events into the same journal, and the fixed
 * clock is installed globally for the fixture's lifetime. Scripts, windowUser and the memory
 * settings are read only when a tester or window is made or called, so tests set them after
 * construction but before ExecuteTests.
 */
#pragma once
// A CTestMain wired to fakes: a private tester factory handing out journalled fake testers,
// a scripted message pump, a recording user interface, a fixed screen, fixed drive letters
// and a fixed clock. Everything that happens lands in one journal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fakes/fake_screen.h"
#include "platform/fakes/recording_ui.h"
#include "platform/fakes/scripted_message_pump.h"
#include "runtime/clock.h"
#include "tests/testlib/engine/engine_fakes.h"

namespace hvxtest::fakes {

// Fixed clock: now() always returns the same date and time, and steadyNow() always returns the
// default time point, so any interval the engine measures on the steady clock comes out as zero.
class EngineClock : public hvx::IClock {
 public:
  hvx::DateTime now() const override { return {2024, 3, 7, 14, 5, 9}; }
  std::chrono::steady_clock::time_point steadyNow() const override { return {}; }
};

class EngineTest : public ::testing::Test {
 public:
  // The scopes take pump and ui, which are declared earlier and so are already built. The scopes
  // are declared last, so they are destroyed first, while pump and ui still exist.
  EngineTest() : pumpScope_(pump), uiScope_(ui) {
    // Installed globally here and cleared in the destructor, so no later test keeps a pointer to
    // this fixture's clock.
    hvx::setClock(&clock_);
    // Each call makes a new fake, tagged with its class name for the journal and recorded by Keep,
    // so a run that asks twice for one kind leaves two entries in that kind's vector.
    factory.setProcessorMaker([this] { return Keep(processors, std::make_shared<FakeProcessor>(journal, "CProcessor", Adapt<IProcessor>(cpuScript))); });
    factory.setMemoryMaker([this] {
      // The block count and the allocate and free switches are copied when the tester is made, so
      // a test must set memoryBlocks, memoryAllocates or memoryFrees before ExecuteTests asks for
      // a memory tester.
      auto memory = std::make_shared<FakeMemory>(journal, "CMemory", Adapt<IMemory>(memoryScript));
      memory->blocks = memoryBlocks;
      memory->allocates = memoryAllocates;
      memory->frees = memoryFrees;
      return Keep(memories, memory);
    });
    factory.setDriveMaker([this] { return Keep(drives_, std::make_shared<FakeDrive>(journal, "CDrive", Adapt<IDrive>(driveScript))); });
    factory.setVideoCardMaker([this] { return Keep(videos, std::make_shared<FakeVideoCard>(journal, "CVideoCard", Adapt<IVideoCard>(videoScript))); });
    factory.setMonitorMaker([this] { return Keep(monitors, std::make_shared<FakeMonitor>(journal, "CMonitor", Adapt<IMonitor>(monitorScript))); });
    factory.setSoundCardMaker([this] { return Keep(sounds, std::make_shared<FakeSoundCard>(journal, "CSoundCard", Adapt<ISoundCard>(soundScript))); });
    factory.setSerialMaker([this] { return Keep(serials, std::make_shared<FakeSerial>(journal, "CSerial", Adapt<ISerial>(serialScript))); });
    factory.setNetworkAdapterMaker([this] { return Keep(netCards, std::make_shared<FakeNetworkAdapter>(journal, "CNetworkAdapter", Adapt<INetworkAdapter>(netScript))); });
    // Registers one window maker per window kind. The name is the prefix each fake window
    // journals, as in frmKeyboard.Show(FormResult 0).
    for (auto [kind, name] : {std::pair{TestWindowKind::Keyboard, "frmKeyboard"},
                              std::pair{TestWindowKind::MouseMovement, "frmMouseMovementTest"},
                              std::pair{TestWindowKind::MouseClicks, "frmMouseClicksTest"},
                              std::pair{TestWindowKind::MouseDragDrop, "frmMouseDragDropTest"}}) {
      // Copied into a std::string so the lambda owns its own name once the loop's pair is gone.
      std::string windowName = name;
      factory.setWindowMaker(kind, [this, windowName] {
        auto window = std::make_shared<FakeTestWindow>(journal, windowName);
        // Looks up windowUser when the window acts, not when it is made, so a test can assign it
        // after the fixture is built. With none set, the window is left without a verdict.
        window->user = [this](FakeTestWindow& w) {
          if (windowUser) windowUser(w);
        };
        return window;
      });
    }
    // Marks every point where the engine yields to the message pump, which is how the runner tests
    // see the pumps between tester calls.
    pump.onEveryPump([this] { journal.add("pump"); });
    // Created only after every maker is registered.
    engine = CTestMain::Create(EngineServices{&factory, nullptr, nullptr, &screen, &logicalDrives});
    engine->EventSink(&client);
  }
  ~EngineTest() override { hvx::setClock(nullptr); }

  // Per-kind script type. It receives the journalled call text and the fake tester, so it can
  // raise statuses, comments or completions from inside that very call.
  template <typename I>
  using KindScript = std::function<void(const std::string& call, FakeTester<I>& tester)>;

  // The journal lines of one tester's calls.
  std::vector<std::string> TesterCalls(const std::string& tag) const { return journal.starting(tag + "."); }
  // Keeps, in journal order, only the lines that are client events, and drops pump lines and
  // tester calls. rfind at position 0 acts as a prefix test.
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (const auto& l : journal.lines())
      if (l.rfind("status(", 0) == 0 || l.rfind("completion(", 0) == 0 || l.rfind("comment(", 0) == 0 ||
          l.rfind("overall(", 0) == 0)
        out.push_back(l);
    return out;
  }
  // Each recorded message box, formatted as "title: text", which is the form the tests compare
  // against.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& box : ui.messageBoxes()) out.push_back(box.title + ": " + box.text);
    return out;
  }
  // Indexes start at 1: the first queued test is Queued(1).
  std::shared_ptr<CTest> Queued(int32_t index) const { return engine->Tests()->ItemByIdx(index); }

  Journal journal;
  hvx::platform::fakes::ScriptedMessagePump pump;
  hvx::platform::fakes::RecordingUi ui;
  hvx::platform::fakes::FakeScreen screen{1024, 768};
  FakeLogicalDrives logicalDrives;
  TesterFactory factory;
  RecordingClient client{journal};
  std::shared_ptr<CTestMain> engine;

  // Scripts the fakes run after journalling each call.
  KindScript<IProcessor> cpuScript;
  KindScript<IMemory> memoryScript;
  KindScript<IDrive> driveScript;
  KindScript<IVideoCard> videoScript;
  KindScript<IMonitor> monitorScript;
  KindScript<ISoundCard> soundScript;
  KindScript<ISerial> serialScript;
  KindScript<INetworkAdapter> netScript;
  // Called with each window the engine shows. Leaving FormResult untouched models a user closing
  // the window without a verdict.
  std::function<void(FakeTestWindow&)> windowUser;
  // With the fixed 64000-byte blocks, the default 10000 blocks are reported as 610 MB.
  int32_t memoryBlocks = 10000;
  bool memoryAllocates = true;
  bool memoryFrees = true;

  // Every tester the factory handed out, in order.
  std::vector<std::shared_ptr<FakeProcessor>> processors;
  std::vector<std::shared_ptr<FakeMemory>> memories;
  std::vector<std::shared_ptr<FakeDrive>> drives_;
  std::vector<std::shared_ptr<FakeVideoCard>> videos;
  std::vector<std::shared_ptr<FakeMonitor>> monitors;
  std::vector<std::shared_ptr<FakeSoundCard>> sounds;
  std::vector<std::shared_ptr<FakeSerial>> serials;
  std::vector<std::shared_ptr<FakeNetworkAdapter>> netCards;

 private:
  // Captures the fixture's script member by reference rather than its value, so a script assigned
  // in the test body after construction still runs. An empty script does nothing.
  template <typename I>
  typename FakeTester<I>::Script Adapt(KindScript<I>& script) {
    return [&script](const std::string& call, FakeTester<I>& tester) {
      if (script) script(call, tester);
    };
  }
  // Records each tester before the engine receives it, so tests can inspect every tester made, in
  // order.
  template <typename T>
  static std::shared_ptr<T> Keep(std::vector<std::shared_ptr<T>>& all, std::shared_ptr<T> tester) {
    all.push_back(tester);
    return tester;
  }

  EngineClock clock_;
  hvx::platform::fakes::ScopedMessagePump pumpScope_;
  hvx::platform::fakes::ScopedUi uiScope_;
};

}  // namespace hvxtest::fakes
