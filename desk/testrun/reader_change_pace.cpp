#include "desk/testrun/reader_change_pace.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <deque>

#include "platform/qt/update_chain.h"
#include "runtime/clock.h"

namespace hvx::desk {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using SteadyTime = std::chrono::steady_clock::time_point;

// The changes that are paced.
enum class Change { kValue, kName };
constexpr int kChangeKinds = 2;

bool pacedKind(QAccessible::Event type, Change* change) {
  if (type == QAccessible::ValueChanged) *change = Change::kValue;
  else if (type == QAccessible::NameChanged) *change = Change::kName;
  else return false;
  return true;
}

// What one change costs of the budget, and the most the budget holds.
constexpr nanoseconds kCost = nanoseconds(std::chrono::seconds(1)) / kReaderChangesPerSecond;
constexpr nanoseconds kFull = kCost * kReaderChangesAtOnce;

class Pacer {
 public:
  // Never destroyed: the toolkit may call the handler until the process ends.
  static Pacer& instance() {
    static Pacer* const pacer = new Pacer;
    return *pacer;
  }

  void pace(QObject* object) {
    placeInFront();
    if (paced_.contains(object)) return;
    paced_.insert(object, Waiting{});
    QObject::connect(object, &QObject::destroyed, [object] { instance().forget(object); });
  }

  void withholdValues(QObject* object) {
    placeInFront();
    if (withheld_.contains(object)) return;
    withheld_.insert(object);
    QObject::connect(object, &QObject::destroyed, [object] { instance().withheld_.remove(object); });
  }

 private:
  struct Waiting {
    bool change[kChangeKinds] = {false, false};
  };
  struct Key {
    QObject* object;
    Change change;
  };

  static void handle(QAccessibleEvent* event) { instance().heard(event); }

  // Whatever handler stands where the pacer should be is the one events are handed on to.
  void placeInFront() {
    const QAccessible::UpdateHandler found = QAccessible::installUpdateHandler(&handle);
    if (found != &handle) previous_ = found;
  }

  void forget(QObject* object) {
    paced_.remove(object);
    std::erase_if(waiting_, [object](const Key& key) { return key.object == object; });
  }

  void heard(QAccessibleEvent* event) {
    if (event->type() == QAccessible::ValueChanged && withheld_.contains(event->object())) return;
    Change change = Change::kValue;
    const auto paced = pacedKind(event->type(), &change) ? paced_.find(event->object()) : paced_.end();
    if (paced == paced_.end()) {
      handOn(event);
      return;
    }
    refill();
    if (paced->change[static_cast<int>(change)]) {
      // Already waiting: it is told with what the object holds when its turn comes.
      tellWaiting();
      return;
    }
    tellWaiting();
    if (budget_ >= kCost) {
      budget_ -= kCost;
      handOn(event);
      return;
    }
    const auto still = paced_.find(event->object());   // telling may have run anyone's code
    if (still == paced_.end()) return;
    still->change[static_cast<int>(change)] = true;
    waiting_.push_back({event->object(), change});
    wake();
  }

  void refill() {
    const SteadyTime now = hvx::clock().steadyNow();
    if (!started_ || now < last_) {
      budget_ = kFull;
    } else {
      budget_ = std::min(kFull, budget_ + (now - last_));
    }
    started_ = true;
    last_ = now;
  }

  // The changes that wait, oldest first, as far as the budget goes.
  void tellWaiting() {
    while (budget_ >= kCost && !waiting_.empty()) {
      const Key key = waiting_.front();
      waiting_.pop_front();
      const auto paced = paced_.find(key.object);
      if (paced == paced_.end() || !paced->change[static_cast<int>(key.change)]) continue;
      paced->change[static_cast<int>(key.change)] = false;
      budget_ -= kCost;
      tellNow(key);
    }
  }

  void tellNow(const Key& key) {
    if (key.change == Change::kName) {
      QAccessibleEvent told(key.object, QAccessible::NameChanged);
      handOn(&told);
      return;
    }
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(key.object);
    QAccessibleValueInterface* value = item ? item->valueInterface() : nullptr;
    if (!value) return;
    QAccessibleValueChangeEvent told(key.object, value->currentValue());
    handOn(&told);
  }

  // Comes back when the oldest waiting change can be told.
  void wake() {
    if (awake_ || waiting_.empty() || !QCoreApplication::instance()) return;
    awake_ = true;
    const auto wait = std::max(milliseconds(1), std::chrono::ceil<milliseconds>(kCost - budget_));
    QTimer::singleShot(wait, Qt::PreciseTimer, QCoreApplication::instance(), [] {
      Pacer& pacer = instance();
      pacer.awake_ = false;
      pacer.refill();
      pacer.tellWaiting();
      pacer.wake();
    });
  }

  void handOn(QAccessibleEvent* event) { platform::qt::handOnUpdate(event, previous_); }

  QAccessible::UpdateHandler previous_ = nullptr;
  QHash<const QObject*, Waiting> paced_;
  QSet<const QObject*> withheld_;
  std::deque<Key> waiting_;   // each paced object's kind at most once
  nanoseconds budget_{0};
  SteadyTime last_{};
  bool started_ = false;
  bool awake_ = false;
};

}  // namespace

void paceReaderChanges(QObject* object) {
  if (object) Pacer::instance().pace(object);
}

void withholdReaderValueChanges(QObject* object) {
  if (object) Pacer::instance().withholdValues(object);
}

}  // namespace hvx::desk
