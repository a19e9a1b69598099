// Committing memory with several threads: every byte once, in huge-page chunks, nothing started
// after a refusal, the table's steps still reported in order, and the thread count the system allows.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "memtest/block_table.h"
#include "memtest/parallel_commit.h"
#include "tests/support/temp_folder.h"

namespace hvx::mem {
namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;

constexpr uintptr_t kChunk = 4096;

// The chunks a commit asked for, by whom; the addresses are never touched.
struct ChunkLog {
  std::mutex lock;
  std::vector<std::pair<uintptr_t, uintptr_t>> chunks;
  std::set<std::thread::id> threads;
  CommitChunk recorder(std::set<size_t> refused = {}, uintptr_t base = 0) {
    return [this, refused, base](std::byte* address, size_t bytes) {
      const auto from = reinterpret_cast<uintptr_t>(address);
      std::lock_guard<std::mutex> hold(lock);
      chunks.emplace_back(from, from + bytes);
      threads.insert(std::this_thread::get_id());
      return refused.count((from - base) / kChunk) == 0;
    };
  }
};

TEST(ParallelCommit, CoversTheRangeOnceInChunksThatNeverCrossABoundary) {
  struct Case {
    uintptr_t begin;
    size_t bytes;
    size_t threads;
  };
  const Case cases[] = {{0x100000, 10 * kChunk, 4},          // aligned both ends
                        {0x100000 + 100, 3 * kChunk, 8},     // more threads than chunks
                        {0x100000 + 4000, 200, 3},           // inside one chunk
                        {0x100000 + 4000, 96 + kChunk, 2},   // across one boundary
                        {0x100000 + 64000, 37 * 64000, 1}};  // one thread does it all
  for (const Case& c : cases) {
    ChunkLog log;
    ASSERT_TRUE(commitInParallel(reinterpret_cast<std::byte*>(c.begin), c.bytes, c.threads, kChunk, log.recorder()));
    std::sort(log.chunks.begin(), log.chunks.end());
    uintptr_t expected = c.begin;
    for (const auto& [from, to] : log.chunks) {
      EXPECT_EQ(from, expected) << "gap or overlap at " << from - c.begin << " of case " << c.begin;
      EXPECT_LT(from, to);
      EXPECT_EQ((to - 1) / kChunk, from / kChunk) << "a chunk crosses a boundary";
      expected = to;
    }
    EXPECT_EQ(expected, c.begin + c.bytes);
    EXPECT_LE(log.threads.size(), c.threads);
  }
}

TEST(ParallelCommit, WorksOnSeveralThreadsAndStartsNothingAfterARefusal) {
  constexpr size_t kThreads = 4;
  constexpr size_t kChunks = 400;
  constexpr size_t kRefused = 150;
  const uintptr_t base = 0x40000000;
  const auto index = [base](std::byte* address) { return (reinterpret_cast<uintptr_t>(address) - base) / kChunk; };

  // The first helper thread to ask for a chunk from kRefused on is refused. Any other thread
  // that asks for one is held until that helper has left (it has given up by then), then let
  // go: the refusal is known, so it starts nothing more. No thread's timing decides this.
  struct Refusal {
    std::mutex lock;
    std::condition_variable changed;
    std::optional<std::thread::id> refuser;
    bool refuserLeft = false;
  } refusal;
  struct LeavingNote {
    Refusal* refusal = nullptr;
    ~LeavingNote() {
      if (refusal == nullptr) return;
      std::lock_guard<std::mutex> hold(refusal->lock);
      refusal->refuserLeft = true;
      refusal->changed.notify_all();
    }
  };
  const auto caller = std::this_thread::get_id();
  ChunkLog log;
  const CommitChunk record = log.recorder();
  EXPECT_FALSE(commitInParallel(reinterpret_cast<std::byte*>(base), kChunks * kChunk, kThreads, kChunk,
                                [&](std::byte* address, size_t bytes) {
                                  record(address, bytes);
                                  if (index(address) < kRefused) return true;
                                  std::unique_lock<std::mutex> hold(refusal.lock);
                                  if (refusal.refuser == std::this_thread::get_id()) {
                                    ADD_FAILURE() << "the refused thread went on";
                                    return false;
                                  }
                                  if (!refusal.refuser && std::this_thread::get_id() != caller) {
                                    refusal.refuser = std::this_thread::get_id();
                                    thread_local LeavingNote note;
                                    note.refusal = &refusal;
                                    return false;
                                  }
                                  EXPECT_TRUE(refusal.changed.wait_for(hold, std::chrono::seconds(30),
                                                                       [&] { return refusal.refuserLeft; }));
                                  return true;
                                }));
  std::set<size_t> asked;
  for (const auto& [from, to] : log.chunks) asked.insert((from - base) / kChunk);
  // Chunks go out in address order, so every one before the refused chunk was asked for, and
  // after it at most one by each thread.
  for (size_t i = 0; i <= kRefused; ++i) EXPECT_EQ(asked.count(i), 1u) << i;
  EXPECT_LE(*asked.rbegin(), kRefused + kThreads - 1);

  // The first chunk is held until another thread has asked for one: the work is shared out.
  ChunkLog full;
  const CommitChunk recordFull = full.recorder();
  ASSERT_TRUE(commitInParallel(reinterpret_cast<std::byte*>(base), kChunks * kChunk, kThreads, kChunk,
                               [&](std::byte* address, size_t bytes) {
                                 recordFull(address, bytes);
                                 const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                                 while (index(address) == 0 && std::chrono::steady_clock::now() < until) {
                                   {
                                     std::lock_guard<std::mutex> hold(full.lock);
                                     if (full.threads.size() > 1) break;
                                   }
                                   std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                 }
                                 return true;
                               }));
  EXPECT_EQ(full.chunks.size(), kChunks);
  EXPECT_GT(full.threads.size(), 1u) << "the chunks are shared out";
}

// Every page of [address, address + bytes) is backed by memory.
bool resident(const std::byte* address, size_t bytes) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(address) / page * page;
  const uintptr_t end = reinterpret_cast<uintptr_t>(address) + bytes;
  std::vector<unsigned char> pages((end - begin + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(begin), end - begin, pages.data()) != 0) return false;
  return std::all_of(pages.begin(), pages.end(), [](unsigned char p) { return (p & 1) != 0; });
}

TEST(ParallelCommit, TableStepsAreCommittedReportedInOrderOnTheCallingThreadAndStoppable) {
  constexpr size_t kStep = size_t{4} << 20;
  constexpr size_t kBlock = 64000;
  constexpr size_t kPerStep = kStep / kBlock;   // 65 blocks
  SystemMemory memory(4, kStep);
  BlockTable table(memory);
  std::vector<size_t> reports;
  bool elsewhere = false;
  const auto caller = std::this_thread::get_id();
  int32_t allocated = 0;
  ASSERT_EQ(table.build(5 * kPerStep, kBlock, allocated,
                        [&](size_t committed) {
                          elsewhere |= std::this_thread::get_id() != caller;
                          reports.push_back(committed);
                          // Every block reported is backed already, before the next step begins.
                          EXPECT_TRUE(resident(table.block(0, kBlock), committed * kBlock)) << committed;
                          return reports.size() < 3;
                        }),
            BlockTable::Outcome::Built);
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(reports, (std::vector<size_t>{kPerStep, 2 * kPerStep, 3 * kPerStep}));
  EXPECT_EQ(allocated, static_cast<int32_t>(3 * kPerStep));
  EXPECT_EQ(table.block(static_cast<int64_t>(3 * kPerStep), kBlock), nullptr) << "stopped between two steps";
  EXPECT_EQ(reinterpret_cast<uintptr_t>(table.block(0, kBlock)) % SystemMemory::kHugePageBytes, 0u)
      << "the blocks start on a huge page";
  for (size_t i = 1; i < 3 * kPerStep; ++i)
    ASSERT_EQ(table.block(static_cast<int64_t>(i), kBlock) - table.block(static_cast<int64_t>(i - 1), kBlock),
              static_cast<ptrdiff_t>(kBlock));
}

// A machine whose process sits in /app/worker, with the given files below sys/fs/cgroup.
struct ProcessorCase {
  const char* what;
  const char* selfCgroup;
  std::vector<std::pair<std::string, std::string>> files;
  size_t allowed;   // processors the groups allow; 0 = no limit
};

class CommitThreads : public ::testing::TestWithParam<ProcessorCase> {};

TEST_P(CommitThreads, FollowTheProcessorsAndTheGroupsProcessorTime) {
  const ProcessorCase& c = GetParam();
  TempFolder root("memtest-cpu");
  WriteFile(root.path() + "/proc/self/cgroup", c.selfCgroup);
  for (const auto& [file, content] : c.files) WriteFile(root.path() + "/sys/fs/cgroup/" + file, content);
  const platform::SysRoot sys(root.path());
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const size_t online = static_cast<size_t>(CPU_COUNT(&set));
  const size_t expected = std::min(online, c.allowed == 0 ? online : c.allowed);
  EXPECT_EQ(commitThreadCount(sys, 64), expected) << c.what;
  EXPECT_EQ(commitThreadCount(sys, 1), 1u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommitThreads,
    ::testing::Values(
        ProcessorCase{"no group files", "0::/app/worker\n", {}, 0},
        ProcessorCase{"v2: one and a half processors round up", "0::/app/worker\n",
                      {{"app/worker/cpu.max", "150000 100000\n"}}, 2},
        ProcessorCase{"v2: no quota on the group, a tighter one on its parent", "0::/app/worker\n",
                      {{"app/worker/cpu.max", "max 100000\n"}, {"app/cpu.max", "50000 100000\n"}}, 1},
        ProcessorCase{"v2: damaged file is no limit", "0::/app/worker\n", {{"app/worker/cpu.max", "12abc\n"}}, 0},
        ProcessorCase{"v1: the cpu controller's quota", "7:cpu,cpuacct:/app\n5:memory:/app\n",
                      {{"cpu/app/cpu.cfs_quota_us", "300000\n"}, {"cpu/app/cpu.cfs_period_us", "100000\n"}}, 3},
        ProcessorCase{"v1: -1 is no quota", "7:cpu,cpuacct:/app\n",
                      {{"cpu/app/cpu.cfs_quota_us", "-1\n"}, {"cpu/app/cpu.cfs_period_us", "100000\n"}}, 0}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace hvx::mem
