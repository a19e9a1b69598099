// What a screen reader is told of the parts of the test window that change with every line (its
// list's scroll bar, its progress bars, its test-name labels) while a run goes on at full speed,
// and of a slow test's change: counted on a clock the test moves, with a stand-in for the
// desktop's bridge listening, made before the objects it hears.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QMetaEnum>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "desk/testrun/batch_log.h"
#include "desk/testrun/frm_test.h"
#include "desk/testrun/log_line_list.h"
#include "desk/testrun/reader_change_pace.h"
#include "platform/fakes/recording_ui.h"
#include "test_support.h"
#include "tests/support/listening_bridge.h"

using namespace hvx;
using namespace hvx::desk;
using namespace hvx::desk::testing;
using namespace std::chrono_literals;

namespace {

// What the stand-in bridge is told of the objects a test watches: each event, with the value it
// carries or the name the object has when it is heard, and the steady time then.
class ReaderTold {
 public:
  struct Told {
    const QObject* object;
    QAccessible::Event type;
    std::string what;   // a value change's value, a name change's name
    std::chrono::steady_clock::time_point at;
  };

  ReaderTold() { heard_.clear(); watched_.clear(); }
  ~ReaderTold() { heard_.clear(); watched_.clear(); }

  void watch(const QObject* object) { watched_.insert(object); }
  const std::vector<Told>& heard() const { return heard_; }
  // "<name> <event> <what>" of each event heard since the last call.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    for (const Told& told : heard_) {
      out.push_back(told.object->objectName().toStdString() + " " +
                    QMetaEnum::fromType<QAccessible::Event>().valueToKey(told.type) + " " + told.what);
    }
    heard_.clear();
    return out;
  }
  // The value or name the object was last told to have ("-" before any).
  std::string last(const QObject* object) const {
    for (auto told = heard_.rbegin(); told != heard_.rend(); ++told) {
      const bool change = told->type == QAccessible::ValueChanged || told->type == QAccessible::NameChanged;
      if (told->object == object && change) return told->what;
    }
    return "-";
  }

 private:
  static void hear(QAccessibleEvent* event, QAccessibleInterface* item) {
    if (!watched_.contains(event->object())) return;
    std::string what;
    if (event->type() == QAccessible::ValueChanged) {
      const auto* change = dynamic_cast<QAccessibleValueChangeEvent*>(event);
      what = change ? change->value().toString().toStdString() : "<no value>";
    } else if (event->type() == QAccessible::NameChanged) {
      what = item ? item->text(QAccessible::Name).toStdString() : "<no item>";
    }
    heard_.push_back({event->object(), event->type(), what, hvx::clock().steadyNow()});
  }
  static inline std::vector<Told> heard_;
  static inline std::set<const QObject*> watched_;
  hvx::testing::ListeningBridge bridge_{&hear};
};

// A change after a quiet spell is told at once with its value, as is each change of a slow test;
// of a burst at one moment only the first few are told at once, and the burst's latest value is
// told once the budget allows. Other events of a paced object, and changes of an object that is
// not paced, are told at once whatever the budget.
TEST(ReaderChangePace, AQuietSpellsChangeIsToldAtOnceABurstsLatestOnceTheBudgetAllows) {
  SteppedClock clock(runStart());
  ScopedClock scoped(clock);
  ReaderTold told;
  QWidget window;
  QProgressBar paced(&window), unpaced(&window);
  paced.setObjectName("paced");
  unpaced.setObjectName("unpaced");
  window.show();
  paceReaderChanges(&paced);
  told.watch(&paced);
  told.watch(&unpaced);
  clock.advanceSteady(1s);   // a quiet spell

  const auto burst = [&] {
    for (int value = 11; value <= 70; ++value) paced.setValue(value);
  };
  // The change after the quiet spell took one of the changes a reader may be told at once.
  std::vector<std::string> firstOfTheBurst;
  for (int value = 11; value < 11 + kReaderChangesAtOnce - 1; ++value) {
    firstOfTheBurst.push_back("paced ValueChanged " + std::to_string(value));
  }
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> toldAtOnce;
  };
  const std::vector<Step> steps = {
      {"one change after a quiet spell", [&] { paced.setValue(10); }, {"paced ValueChanged 10"}},
      {"a burst of 60 changes at one moment", burst, firstOfTheBurst},
      {"another bar's change while the burst's latest waits", [&] { unpaced.setValue(5); },
       {"unpaced ValueChanged 5"}},
      {"another event of the paced bar meanwhile",
       [&] {
         QAccessibleEvent described(&paced, QAccessible::DescriptionChanged);
         QAccessible::updateAccessibility(&described);
       },
       {"paced DescriptionChanged "}},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(told.take(), step.toldAtOnce) << step.what;
  }

  clock.advanceSteady(1s);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !told.heard().empty(); }, 10000)) << "the burst's latest is told";
  EXPECT_EQ(told.take(), std::vector<std::string>{"paced ValueChanged 70"});

  // A slow test's changes, a second apart.
  for (const int value : {75, 80}) {
    clock.advanceSteady(1s);
    paced.setValue(value);
    EXPECT_EQ(told.take(), std::vector<std::string>{"paced ValueChanged " + std::to_string(value)});
  }
}

// The test window in a run that adds a line, a test parameter and a progress value every 4 ms of
// the test's clock, for 6 s of it, with the engine's events handled after each, and a new test
// name every 50 lines.
class RunWithAReader : public ::testing::Test {
 protected:
  static constexpr int kLines = 1500;
  static constexpr auto kApart = 4ms;

  void SetUp() override {
    folder_ = scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    platform::setUi(&ui_);
    frmTest::Options options;
    const char* bin = std::getenv("HVX_BIN_DIR");
    options.programFolder = bin ? bin : "";
    options.sessionLogPath = (folder_ / "SessionLog.log.txt").string();
    window_ = std::make_unique<frmTest>(options);
    window_->mvaroMainTest(engine_);
    events_ = std::make_unique<TestWindowEvents>(window_.get(), true);
    engine_->EventSink(events_.get());
    window_->tmStart()->stop();   // the run is started by the test
    window_->show();
    scrollBar_ = window_->lstTestLog()->verticalScrollBar();
    name_ = window_->findChild<QLabel*>("lblTestDescription0");
    parameters_ = window_->findChild<QLabel*>("lblTestDescription1");
    current_ = window_->findChild<QProgressBar*>("pbCurrentProgress");
    overall_ = window_->findChild<QProgressBar*>("pbOverallProgress");
    ASSERT_TRUE(name_ && parameters_ && current_ && overall_);
    scrollBar_->setObjectName("scrollBar");
    for (const QObject* object : {static_cast<const QObject*>(scrollBar_), static_cast<const QObject*>(current_),
                                  static_cast<const QObject*>(overall_), static_cast<const QObject*>(name_),
                                  static_cast<const QObject*>(parameters_)})
      told_.watch(object);
  }
  void TearDown() override {
    if (engine_) engine_->EventSink(nullptr);
    events_.reset();
    window_.reset();
    platform::setUi(nullptr);
    EndBatchLogRun();
    batchLogState() = BatchLogState{};
  }

  // "name <text> | parameters <text>", as the window shows it, and as a reader was last told it.
  // The bars' values are told in the window's notices, never as value changes, and the scroll
  // bar's not at all.
  std::string shown() const {
    return "name " + name_->text().toStdString() + " | parameters " + parameters_->text().toStdString();
  }
  std::string toldState() const {
    return "name " + told_.last(name_) + " | parameters " + told_.last(parameters_);
  }

  void scriptTheRun() {
    for (int k = 0; k < kLines; ++k) {
      engine_->then([this, k](ScriptedEngine& e) {
        clock_.advanceSteady(kApart);
        e.status("Test " + std::to_string(k / 50 + 1), "Pass " + std::to_string(k + 1),
                 "Line " + std::to_string(k + 1), k % 101);
        if (k % 50 == 49) e.overall((k + 1) * 100 / kLines);
      });
    }
  }

  ReaderTold told_;   // made before the window, whose changes it hears
  SteppedClock clock_{runStart()};
  ScopedClock scoped_{clock_};
  platform::fakes::RecordingUi ui_;
  std::filesystem::path folder_;
  std::shared_ptr<ScriptedEngine> engine_ = std::make_shared<ScriptedEngine>();
  std::unique_ptr<frmTest> window_;
  std::unique_ptr<TestWindowEvents> events_;
  QScrollBar* scrollBar_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* parameters_ = nullptr;
  QProgressBar* current_ = nullptr;
  QProgressBar* overall_ = nullptr;
};

// In each second of the run a reader is told at most a few changes of the two paced labels in all,
// and of each of them at least one, so it hears how the run goes without falling behind, and no
// value change of the bars or the list's scroll bar (the bars' values are told by name in the
// window's notices); once the run has ended and the pace's interval passed, what it was last told
// of each label is what the window shows: the last test's name and parameters.
TEST_F(RunWithAReader, AReaderIsToldAFewChangesASecondAndTheExactStateAtTheEnd) {
  scriptTheRun();
  clock_.advanceSteady(1s);   // a quiet spell before the run
  const auto start = clock_.steadyNow();
  window_->tmStart_Timer();

  std::map<int64_t, std::pair<int, std::set<const QObject*>>> perSecond;
  int barValues = 0;
  for (const ReaderTold::Told& told : told_.heard()) {
    if (told.object == current_ || told.object == overall_ || told.object == scrollBar_) {
      barValues += told.type == QAccessible::ValueChanged;
      continue;
    }
    if (told.type != QAccessible::ValueChanged && told.type != QAccessible::NameChanged) continue;
    auto& second = perSecond[std::chrono::duration_cast<std::chrono::seconds>(told.at - start).count()];
    ++second.first;
    second.second.insert(told.object);
  }
  for (const auto& [second, changes] : perSecond)
    EXPECT_LE(changes.first, kReaderChangesAtOnce + kReaderChangesPerSecond) << "changes told in second " << second;
  for (int64_t second = 0; second < 6; ++second) {
    EXPECT_EQ(perSecond[second].second.size(), 2u) << "parts told of in second " << second;
  }
  EXPECT_EQ(barValues, 0);

  clock_.advanceSteady(1s);
  EXPECT_TRUE(QTest::qWaitFor([&] { return toldState() == shown(); }, 10000));
  EXPECT_EQ(toldState(), shown());
  EXPECT_EQ(shown(), "name Test 30 | parameters Pass 1500");
  EXPECT_GT(scrollBar_->maximum(), 0);
  EXPECT_EQ(scrollBar_->value(), scrollBar_->maximum()) << "the window shows the newest line";
}

}  // namespace
