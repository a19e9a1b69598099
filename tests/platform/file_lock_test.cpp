// The bounded wait for a lock: while another open file holds it, the window's events go on but
// the user's input waits until the lock is had (the caller is usually a click's handler).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/fakes/scripted_message_pump.h"
#include "platform/file_lock.h"
#include "platform/unique_fd.h"

using namespace hvx::platform;

namespace {

// Two opens of one file, unlinked at once: two holders, as two programs would be.
struct TwoOpens {
  TwoOpens() {
    std::string name = ::testing::TempDir() + "lock-XXXXXX";
    mine.reset(::mkstemp(name.data()));
    other.reset(::open(name.c_str(), O_RDWR | O_CLOEXEC));
    ::unlink(name.c_str());
  }
  UniqueFd mine{-1};
  UniqueFd other{-1};
};

TEST(LockWithin, HoldsTheUsersInputUntilTheLockIsHad) {
  TwoOpens lock;
  ASSERT_GE(lock.mine.get(), 0);
  ASSERT_EQ(::flock(lock.other.get(), LOCK_EX | LOCK_NB), 0);
  fakes::ScriptedMessagePump pump;
  std::vector<std::string> order;
  pump.postInput([&] { order.push_back("the user's click"); });
  pump.post([&] { order.push_back("a timer"); });
  pump.at(3, [&] {
    order.push_back("let go");
    lock.other.reset();
  });
  EXPECT_TRUE(lockWithin(lock.mine.get(), std::chrono::seconds(60), &pump));
  EXPECT_EQ(order, (std::vector<std::string>{"a timer", "let go"}));
  EXPECT_EQ(pump.heldWaitCount(), 3);

  pump.processEvents();   // the caller is done: the input comes next
  EXPECT_EQ(order.back(), "the user's click");
  EXPECT_TRUE(pump.idle());
}

}  // namespace
