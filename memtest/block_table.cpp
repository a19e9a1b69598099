/*
 * Builds the block table from large address-space reservations committed a step at a time, and
 * hands out block pointers only within the table's bounds. build reserves at most one
 * reservation's worth of blocks at a time and commits perStep blocks at once. It fills each step's
 * entries only after that commit succeeds, then reports progress. release unmaps every reservation
 * and frees the entry list, and build calls it first. SystemMemory supplies huge-page aligned
 * mappings and commits them across several threads.
 */
#include "memtest/block_table.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

#include "memtest/parallel_commit.h"
#include "platform/huge_pages.h"

namespace hvx::mem {

void* SystemMemory::allocate(size_t bytes) { return std::malloc(bytes); }
void SystemMemory::release(void* memory) { std::free(memory); }

std::byte* SystemMemory::reserve(size_t bytes) { return platform::mapHugeAligned(bytes); }

bool SystemMemory::commit(std::byte* address, size_t bytes) {
  return commitInParallel(address, bytes, threads_, kHugePageBytes, platform::commitPages);
}

void SystemMemory::unreserve(std::byte* address, size_t bytes) { munmap(address, bytes); }

bool BlockTable::commitBlocks(const Reservation& reservation, size_t reservationFirst, size_t first, size_t n) {
  // The block's offset within its reservation: with reservationFirst 16, first 20 and 64 MiB
  // blocks, commit starts at base + 4 × 64 MiB.
  return allocator_.commit(reservation.base + (first - reservationFirst) * blockSize_, n * blockSize_);
}

BlockTable::Outcome BlockTable::build(size_t count, size_t blockSize, int32_t& allocated, const Progress& progress) {
  release();
  allocated = 0;
  void* table = allocator_.allocate(count * sizeof(std::byte*));
  if (table == nullptr) return Outcome::TableRefused;
  entries_ = static_cast<std::byte**>(table);
  std::fill(entries_, entries_ + count, nullptr);
  count_ = count;
  blockSize_ = blockSize;

  // With 256 MiB blocks one reservation holds 4 blocks; a block over 1 GiB still gets one per
  // reservation through the max with 1.
  const size_t perReservation = std::max<size_t>(1, kReservationBytes / blockSize);
  const size_t perStep = std::max<size_t>(1, allocator_.commitStep() / blockSize);
  size_t done = 0;
  while (done < count) {
    const size_t inReservation = std::min(perReservation, count - done);
    std::byte* base = allocator_.reserve(inReservation * blockSize);
    // A refused reservation or commit stops building, yet build still returns Built; later entries
    // stay nullptr and `allocated` tells how many blocks were obtained.
    if (base == nullptr) break;
    reservations_.push_back({base, inReservation * blockSize});
    const Reservation& reservation = reservations_.back();
    const size_t reservationFirst = done;
    bool stop = false;
    while (done < reservationFirst + inReservation) {
      const size_t n = std::min(perStep, reservationFirst + inReservation - done);
      if (!commitBlocks(reservation, reservationFirst, done, n)) {
        stop = true;
        break;
      }
      // Entries are set only after their commit succeeded, so block() never answers uncommitted
      // memory.
      for (size_t i = 0; i < n; ++i) entries_[done + i] = reservation.base + (done - reservationFirst + i) * blockSize;
      done += n;
      allocated = static_cast<int32_t>(done);
      if (progress && !progress(done)) {
        stop = true;
        break;
      }
    }
    if (stop) break;
  }
  return Outcome::Built;
}

void BlockTable::release() {
  for (const Reservation& r : reservations_) allocator_.unreserve(r.base, r.bytes);
  reservations_.clear();
  if (entries_ != nullptr) allocator_.release(entries_);
  entries_ = nullptr;
  count_ = 0;
  blockSize_ = 0;
}

std::byte* BlockTable::block(int64_t index, int64_t bytes) const {
  // A nullptr entry left by a stopped build is returned as is; a negative `bytes` passes the size
  // check.
  if (entries_ == nullptr || index < 0 || static_cast<uint64_t>(index) >= count_) return nullptr;
  if (bytes > static_cast<int64_t>(blockSize_)) return nullptr;
  return entries_[index];
}

}  // namespace hvx::mem
