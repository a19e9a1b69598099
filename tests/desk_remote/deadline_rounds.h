#pragma once
// A test that must see an exchange end before a deadline the product keeps in real time (a Qt
// timer) cannot know how long a loaded machine takes for that exchange. It runs in rounds: the
// deadline starts short, so that the test can wait it out, and doubles whenever the machine was
// too slow to end the exchange in time. A slow machine makes the test longer, never wrong.
#include <QElapsedTimer>

#include <functional>

#include "tests/desk_remote/fault_peer.h"

namespace hvx::desk::remote::testing {

enum class Round { kDone, kTooSlow };

// Whether an exchange timed by `since`, started before the deadline's own timer, ended before
// a deadline of `deadlineMs` could fire.
inline bool inTime(const QElapsedTimer& since, int deadlineMs) {
  return since.elapsed() < earliestFiring(deadlineMs);
}

// Runs `round(deadlineMs)` with deadlines of `firstMs`, twice that and so on up to `lastMs`,
// until a round is done; false when the machine was too slow even for the longest.
inline bool inRounds(int firstMs, const std::function<Round(int deadlineMs)>& round, int lastMs = 48000) {
  for (int deadlineMs = firstMs; deadlineMs <= lastMs; deadlineMs *= 2)
    if (round(deadlineMs) == Round::kDone) return true;
  return false;
}

}  // namespace hvx::desk::remote::testing
