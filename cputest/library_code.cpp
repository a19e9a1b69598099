/*
 * Records where the executable segments of the loaded object holding this code lie, then decides
 * whether a signal context's interrupted instruction falls inside them. locateLibraryCode walks
 * the loaded objects with dl_iterate_phdr, keeps the object one of whose PT_LOAD segments contains
 * its own address, and copies up to eight executable segments into g_ranges. The count is
 * published with a release store after the copies, so interruptedLibraryCode, which loads it with
 * acquire, sees filled ranges. The program counter is read from the x86-64 RIP slot of the
 * ucontext.
 */
#include "cputest/library_code.h"

#include <link.h>
#include <ucontext.h>

#include <atomic>
#include <cstdint>
#include <iterator>

namespace hvx::cpu::detail {
namespace {

struct CodeRange {
  uintptr_t begin = 0, end = 0;
};

// An object has a handful of loadable segments; only the executable ones are kept. Written once
// before `g_rangeCount` is published, read by the handler afterwards.
CodeRange g_ranges[8];
// Zero means not located yet, and interruptedLibraryCode then answers true for every context.
std::atomic<int> g_rangeCount{0};

struct Search {
  uintptr_t marker;  // an address inside this object's code
  int found = 0;
};

bool holds(const dl_phdr_info& object, uintptr_t address) {
  for (int i = 0; i < object.dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object.dlpi_phdr[i];
    const uintptr_t begin = object.dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD && address >= begin && address < begin + segment.p_memsz) return true;
  }
  return false;
}

int keepCodeOf(dl_phdr_info* object, size_t, void* data) {
  auto& search = *static_cast<Search*>(data);
  if (!holds(*object, search.marker)) return 0;
  // Stops at eight ranges; executable segments past the eighth are not recorded.
  for (int i = 0; i < object->dlpi_phnum && search.found < static_cast<int>(std::size(g_ranges)); ++i) {
    const ElfW(Phdr)& segment = object->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
    const uintptr_t begin = object->dlpi_addr + segment.p_vaddr;
    g_ranges[search.found++] = {begin, begin + segment.p_memsz};
  }
  return 1;  // this object was the one
}

}  // namespace

void locateLibraryCode() {
  // A success makes later calls return here. A search that found nothing leaves the count at 0, so
  // the next call searches again.
  if (g_rangeCount.load(std::memory_order_acquire) > 0) return;
  Search search{reinterpret_cast<uintptr_t>(&locateLibraryCode)};
  dl_iterate_phdr(keepCodeOf, &search);
  g_rangeCount.store(search.found, std::memory_order_release);
}

bool interruptedLibraryCode(const void* context) {
  const int count = g_rangeCount.load(std::memory_order_acquire);
  if (count == 0 || context == nullptr) return true;
  const auto* interrupted = static_cast<const ucontext_t*>(context);
  const auto pc = static_cast<uintptr_t>(interrupted->uc_mcontext.gregs[REG_RIP]);
  for (int i = 0; i < count; ++i) {
    if (pc >= g_ranges[i].begin && pc < g_ranges[i].end) return true;
  }
  return false;
}

}  // namespace hvx::cpu::detail
