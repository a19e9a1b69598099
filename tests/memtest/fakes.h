#pragma once
#include <cstdlib>
#include <set>

#include "memtest/block_table.h"

namespace hvx::mem::testing {

// Memory that refuses chosen requests and knows what is still taken. Requests are counted
// from 0: the entry list is request 0, then every commit is one request; commits go one block
// at a time, so request k is the k-th block.
class RefusingHeap final : public BlockAllocator {
 public:
  std::set<int> refuse;
  std::set<void*> live;
  bool refuseReservations = false;
  size_t committedBytes = 0;

  void* allocate(size_t bytes) override {
    if (refuse.count(requests_++) != 0) return nullptr;
    void* memory = std::malloc(bytes == 0 ? 1 : bytes);
    live.insert(memory);
    return memory;
  }
  void release(void* memory) override {
    ASSERT_EQ(live.erase(memory), 1u) << "released memory that was not taken";
    std::free(memory);
  }
  std::byte* reserve(size_t bytes) override {
    if (refuseReservations) return nullptr;
    auto* memory = static_cast<std::byte*>(std::malloc(bytes == 0 ? 1 : bytes));
    live.insert(memory);
    return memory;
  }
  bool commit(std::byte*, size_t bytes) override {
    if (refuse.count(requests_++) != 0) return false;
    committedBytes += bytes;
    return true;
  }
  void unreserve(std::byte* address, size_t) override { release(address); }
  size_t commitStep() const override { return 1; }

 private:
  int requests_ = 0;
};

}  // namespace hvx::mem::testing
