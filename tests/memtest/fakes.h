#pragma once
#include <cstdlib>
#include <set>

#include "memtest/block_table.h"

namespace hvx::mem::testing {

// A heap that refuses chosen requests (counted from 0, the table being request 0) and knows
// what is still taken.
class RefusingHeap final : public BlockAllocator {
 public:
  std::set<int> refuse;
  std::set<void*> live;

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

 private:
  int requests_ = 0;
};

}  // namespace hvx::mem::testing
