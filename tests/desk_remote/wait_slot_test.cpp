// The wait slot with a clock of the test's own: each pass of a wait moves it on by 100 ms and
// runs what the test scheduled for that moment.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "desk/remote/cevent.h"

namespace hvx::desk::remote {
namespace {

class SteppedClock : public IClock {
 public:
  DateTime now() const override { return {}; }
  std::chrono::steady_clock::time_point steadyNow() const override { return t_; }
  void advance(std::chrono::milliseconds d) { t_ += d; }

 private:
  std::chrono::steady_clock::time_point t_{std::chrono::hours(1)};
};

// A wait whose passes advance the clock and fire the actions scheduled for each pass.
struct ScriptedWait {
  SteppedClock clock;
  std::map<int, std::function<void()>> atPass;   // pass number (from 1) → action
  int passes = 0;
  CEvent event{&clock, [this](int ms) {
                 ++passes;
                 clock.advance(std::chrono::milliseconds(ms));
                 if (auto it = atPass.find(passes); it != atPass.end()) it->second();
               }};
};

TEST(WaitSlot, MatchingPairEndsTheWaitAndOthersDoNot) {
  ScriptedWait w;
  std::vector<bool> answers;
  w.atPass[3] = [&] {
    answers.push_back(w.event.SetEvent(7, 1));
    answers.push_back(w.event.SetEvent(3, 0));
  };
  w.atPass[5] = [&] { answers.push_back(w.event.SetEvent(7, 0)); };
  EXPECT_TRUE(w.event.WaitForEvent(7, 0, 10));
  EXPECT_EQ(answers, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(w.passes, 5) << "the wait ends at its next test after the signal";
  EXPECT_FALSE(w.event.Aborted());
  EXPECT_EQ(w.event.awaitedType(), -1);
  EXPECT_EQ(w.event.awaitedSubType(), -1);
}

TEST(WaitSlot, SignalWhileIdleIsLost) {
  ScriptedWait w;
  EXPECT_FALSE(w.event.SetEvent(25, 0));
  EXPECT_FALSE(w.event.WaitForEvent(25, 0, 10));
  // Whole seconds: the wait gives up once ten of them have passed.
  EXPECT_EQ(w.passes, 100);
}

TEST(WaitSlot, NestedWaitIsRefusedAndTheOuterOneGoesOn) {
  ScriptedWait w;
  bool inner = true;
  int innerPasses = -1;
  w.atPass[2] = [&] {
    const int before = w.passes;
    inner = w.event.WaitForEvent(23, 0, 10);
    innerPasses = w.passes - before;
  };
  w.atPass[4] = [&] { w.event.SetEvent(28, 0); };
  EXPECT_TRUE(w.event.WaitForEvent(28, 0, 10));
  EXPECT_FALSE(inner);
  EXPECT_EQ(innerPasses, 0) << "refused at once, without a pass of its own";
}

TEST(WaitSlot, TimeOutsAndTheLimitlessWait) {
  ScriptedWait w;
  EXPECT_FALSE(w.event.WaitForEvent(23, 0, 0));
  EXPECT_FALSE(w.event.WaitForEvent(23, 0, -5));
  EXPECT_EQ(w.passes, 0) << "no time, no pass";
  EXPECT_FALSE(w.event.waiting());

  EXPECT_FALSE(w.event.WaitForEvent(5, 0, 2));
  EXPECT_EQ(w.passes, 20);

  // "No limit": an hour of passes later it still waits, until the pair comes.
  ScriptedWait forever;
  forever.atPass[36000] = [&] { forever.event.SetEvent(13, 1); };
  EXPECT_TRUE(forever.event.WaitForEvent(13, 1, CEvent::kNoLimit));
  EXPECT_EQ(forever.passes, 36000);
}

TEST(WaitSlot, AbortEndsAPendingWaitAndIsForgottenWhileIdle) {
  ScriptedWait w;
  w.atPass[3] = [&] { w.event.Abort(); };
  EXPECT_FALSE(w.event.WaitForEvent(13, 1, CEvent::kNoLimit));
  EXPECT_EQ(w.passes, 3);
  EXPECT_FALSE(w.event.Aborted()) << "the end of a wait clears the flag";

  // An abort with nothing pending does not spoil the next request.
  w.event.Abort();
  EXPECT_FALSE(w.event.Aborted());
  w.atPass[5] = [&] { w.event.SetEvent(7, 0); };
  EXPECT_TRUE(w.event.WaitForEvent(7, 0, 10));
}

}  // namespace
}  // namespace hvx::desk::remote
