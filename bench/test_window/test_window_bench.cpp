// test_window_bench: the test window shown on the offscreen platform (set here unless
// QT_QPA_PLATFORM says otherwise).
//   LineWithLinesInTheList/N: one line added as a run adds it (Add2Log, then the window's events
//   handled, as the engine pumps them between its steps: the list's layout and paint) with N
//   lines already in the list. Compare the time per line at 20,000 with the one at 200; fill_s is
//   what the N lines before took, laid_out_per_line how many lines the list laid out (measured or
//   drew) for each line.
//   LineWhileAReaderListens/N: the same with assistive technology listening and the list keeping
//   the keyboard focus, as it has from a run's start: the platform's accessibility is switched on
//   and every event is taken as a desktop's bridge takes it (the item it names made and given its
//   id). held_indexes is what the list's lines have kept for others at the end, kept_items the
//   items of lines kept for assistive technology.
//   LineAfterAReadersMoves/N: the same after 1,000 of the user's moves during the run, each a line
//   up after a line that came (a reader's user reading just above the newest line): compare with
//   LineWhileAReaderListens at the same N.
//   LineAfterAReadersSearch/N: the same after a move and a reader's search of the whole list for
//   its focused line, as a screen reader searches after each move in a list that offers no
//   selection of its own: every line's item asked for its state and name, from the first.
//   search_ms is what that walk took in the program, search_again_ms a second walk,
//   search_heap_kb the heap it left in use (the items kept), previous_answers whether the item of
//   the line the user was on before the move still answers with its line after the walk (1) or
//   not (0). Compare the time per line with LineWhileAReaderListens at the same N.
//   AbortWithQueuedTests/N: the test library's engine runs N queued tests after an abort, each
//   reported "Aborted" to the list, the session log and the batch log, and the run ends.
//   ReaderChangesDuringARun/N: N lines come as a run at full speed brings them (each with the
//   test's parameters and progress, a new test's name every 100 lines, the window's events handled
//   after each), a screen reader's bridge listening from before the window was made: told_per_s is
//   how many changes of values and names (the list's scroll bar, the progress bars, the test-name
//   labels) the bridge was told per second of the run, lines_per_s the lines per second.
// Every line of the list is the same mix as a batch pass of quick tests, one of them long enough
// to wrap.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QAccessible>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <string>

#include "desk/testrun/batch_log.h"
#include "desk/testrun/frm_test.h"
#include "desk/testrun/log_line_accessible.h"
#include "desk/testrun/log_line_list.h"
#include "desk/testrun/log_line_model.h"
#include "desk/testrun/test_engine.h"
#include "platform/fakes/recording_ui.h"
#include "platform/ui.h"
#include "testlib/engine/test_main.h"
#include "tests/support/listening_bridge.h"

namespace {

using hvx::desk::frmTest;

// The logs' folder of this run, removed at its end.
std::filesystem::path scratch() {
  static const std::filesystem::path folder = [] {
    std::string name = (std::filesystem::temp_directory_path() / "test_window_bench.XXXXXX").string();
    if (!mkdtemp(name.data())) std::abort();
    return std::filesystem::path(name);
  }();
  return folder;
}

std::unique_ptr<frmTest> shownWindow() {
  frmTest::Options options;
  options.sessionLogPath = (scratch() / "SessionLog.log.txt").string();
  auto window = std::make_unique<frmTest>(options);
  window->tmStart()->stop();   // the lines come from here, not from a run
  window->show();
  QCoreApplication::processEvents();
  return window;
}

std::string lineOf(int k) {
  static const char* const kPass[] = {
      "Processor: 32-bit registers ... OK",
      "Pass 1 of 1000",
      "Memory: walking ones ... OK",
      "Hard disk C: random seek ... OK",
      "The start of the batch log's run on the tested computer could not be noted: cannot note "
      "/home/ana/diagnostics_workbench_2024_spring_laboratory_results/.local/share/Halvex/RemoteLogs/log.txt",
      "Serial COM1 loopback ... Error",
      "Video memory ... OK",
  };
  return kPass[k % (sizeof kPass / sizeof *kPass)];
}

void addLine(frmTest& window, int k) {
  window.Add2Log(lineOf(k));
  QCoreApplication::processEvents();
}

void focusTheList(frmTest& window) {
  window.activateWindow();
  window.lstTestLog()->setFocus();
  for (int k = 0; k < 1000 && !window.lstTestLog()->hasFocus(); ++k) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

double heapInUseKb() { return static_cast<double>(mallinfo2().uordblks) / 1024.0; }

// A reader's search of the whole list: every line's item asked for its state and name, from the
// first, as a screen reader searches a list for its focused line. Returns the seconds it took.
double searchEveryLine(QAccessibleInterface* list) {
  const auto start = std::chrono::steady_clock::now();
  const int lines = list->childCount();
  int named = 0;
  for (int row = 0; row < lines; ++row) {
    QAccessibleInterface* item = list->child(row);
    QAccessible::uniqueId(item);   // the reference a bridge gives for it
    named += item->state().focused ? 1 : 0;
    named += item->text(QAccessible::Name).isEmpty() ? 0 : 1;
  }
  benchmark::DoNotOptimize(named);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void addLinesToAList(benchmark::State& state, bool readerListening, int userMoves = 0, bool readerSearches = false) {
  const auto before = static_cast<int>(state.range(0));
  const std::unique_ptr<frmTest> window = shownWindow();
  std::unique_ptr<hvx::testing::ListeningBridge> reader;
  if (readerListening) {
    focusTheList(*window);
    if (!window->lstTestLog()->hasFocus()) state.SkipWithError("the list did not get the focus");
    reader = std::make_unique<hvx::testing::ListeningBridge>();
  }
  int k = 0;
  const auto fillStart = std::chrono::steady_clock::now();
  while (k < before) addLine(*window, k++);
  const std::chrono::duration<double> fill = std::chrono::steady_clock::now() - fillStart;
  for (int move = 0; move < userMoves; ++move) {
    addLine(*window, k++);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(window->lstTestLog(), &up);
  }
  if (readerSearches) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window->lstTestLog());
    // The user was on a line up from the newest, the reader holding its item, and moves up again.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(window->lstTestLog(), &up);
    const int previousRow = window->lstTestLog()->currentRow();
    const QAccessible::Id previous = QAccessible::uniqueId(list->child(previousRow));
    const QString previousName = list->child(previousRow)->text(QAccessible::Name);
    QApplication::sendEvent(window->lstTestLog(), &up);
    const double heapBefore = heapInUseKb();
    state.counters["search_ms"] = 1000 * searchEveryLine(list);
    state.counters["search_heap_kb"] = heapInUseKb() - heapBefore;
    state.counters["search_again_ms"] = 1000 * searchEveryLine(list);
    QAccessibleInterface* held = QAccessible::accessibleInterface(previous);
    state.counters["previous_answers"] = held && held->isValid() && held->text(QAccessible::Name) == previousName ? 1 : 0;
  }
  const int64_t laidOut = window->lstTestLog()->linesLaidOut();
  for (auto _ : state) addLine(*window, k++);
  state.SetItemsProcessed(state.iterations());
  state.counters["fill_s"] = fill.count();   // the N lines before, each added as above
  state.counters["laid_out_per_line"] = static_cast<double>(window->lstTestLog()->linesLaidOut() - laidOut) /
                                        static_cast<double>(state.iterations());
  if (readerListening) {
    const auto* lines = dynamic_cast<const hvx::desk::LogLineModel*>(window->lstTestLog()->model());
    state.counters["held_indexes"] = lines ? lines->heldIndexes() : -1;
    const auto* kept = dynamic_cast<const hvx::desk::LogLineAccessible*>(QAccessible::queryAccessibleInterface(window->lstTestLog()));
    state.counters["kept_items"] = kept ? kept->keptItems() : -1;
  }
}
void LineWithLinesInTheList(benchmark::State& state) { addLinesToAList(state, false); }
void LineWhileAReaderListens(benchmark::State& state) { addLinesToAList(state, true); }
void LineAfterAReadersMoves(benchmark::State& state) { addLinesToAList(state, true, 1000); }
void LineAfterAReadersSearch(benchmark::State& state) { addLinesToAList(state, true, 0, true); }
BENCHMARK(LineWithLinesInTheList)->Arg(200)->Arg(2000)->Arg(20000)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(LineWhileAReaderListens)->Arg(200)->Arg(2000)->Arg(20000)->Arg(21004)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(LineAfterAReadersMoves)->Arg(2000)->Arg(20000)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(LineAfterAReadersSearch)->Arg(2000)->Arg(21004)->Iterations(300)->Unit(benchmark::kMicrosecond);

void AbortWithQueuedTests(benchmark::State& state) {
  hvx::platform::fakes::RecordingUi ui;   // a message box (a log that failed) is answered at once
  hvx::platform::setUi(&ui);
  const auto queued = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const std::filesystem::path batch = scratch() / "batch.log.txt";
    std::filesystem::remove(batch);
    hvx::desk::batchLogState() = hvx::desk::BatchLogState{true, true, true, batch.string()};
    if (hvx::desk::BeginBatchLogRun()) state.SkipWithError("the batch log was refused");
    const std::unique_ptr<frmTest> window = shownWindow();
    auto engine = hvxtest::CTestMain::Create();
    for (int i = 0; i < queued; ++i) engine->AddUSBTest(1);
    hvx::desk::TestWindowEvents events(window.get(), true);
    engine->EventSink(&events);
    window->mvaroMainTest(hvx::desk::testMainEngine(engine));
    window->imgAbort()->click();
    state.ResumeTiming();
    window->tmStart_Timer();
    QCoreApplication::processEvents();
    state.PauseTiming();
    engine->EventSink(nullptr);
    if (window->lines().size() != static_cast<size_t>(queued) + 4) state.SkipWithError("a line is missing");
    hvx::desk::batchLogState() = hvx::desk::BatchLogState{};
    state.ResumeTiming();
  }
  hvx::platform::setUi(nullptr);
}
BENCHMARK(AbortWithQueuedTests)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);

int g_changesTold = 0;
void countChange(QAccessibleEvent* event, QAccessibleInterface*) {
  if (event->type() == QAccessible::ValueChanged || event->type() == QAccessible::NameChanged) ++g_changesTold;
}

void ReaderChangesDuringARun(benchmark::State& state) {
  const auto lines = static_cast<int>(state.range(0));
  // Made before the window, so that it hears what the window's pacing lets through.
  const hvx::testing::ListeningBridge reader(&countChange);
  const std::unique_ptr<frmTest> window = shownWindow();
  for (auto _ : state) {
    g_changesTold = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < lines; ++k) {
      const std::string name = k % 100 == 0 ? "Test " + std::to_string(k / 100 + 1) : "";
      window->TestStatusInformation(name, "Pass " + std::to_string(k + 1), lineOf(k), k % 101);
      QCoreApplication::processEvents();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.counters["told_per_s"] = g_changesTold / took.count();
    state.counters["lines_per_s"] = lines / took.count();
  }
}
BENCHMARK(ReaderChangesDuringARun)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(scratch());
  return 0;
}
