#pragma once
// One instruction for each processor fault the guard knows, run on the calling thread.
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>

namespace hvx::cpu::testing {

// A page of a file that has no bytes: mapped, yet any read of it is a bus error. Made once, on
// first use, and kept for the life of the process.
inline const char* pageBeyondItsFile() {
  static const char* const page = [] {
    const int file = ::memfd_create("hvx-empty", 0);
    void* mapped = file < 0 ? MAP_FAILED : ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, file, 0);
    return mapped == MAP_FAILED ? static_cast<const char*>(nullptr) : static_cast<const char*>(mapped);
  }();
  return page;
}

// A page no one may read or write.
inline const char* pageNoOneMayRead() {
  static const char* const page = [] {
    void* mapped = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapped == MAP_FAILED ? static_cast<const char*>(nullptr) : static_cast<const char*>(mapped);
  }();
  return page;
}

// Address 16: below every mapping the kernel allows.
inline const char* const kUnmapped = reinterpret_cast<const char*>(16);

inline void readByte(const char* address) {
  char byte;
  asm volatile("movb (%1), %0" : "=r"(byte) : "r"(address) : "memory");
}

inline void divideByZero() {
  volatile uint32_t zero = 0;
  uint32_t dividend = 1, divisor = zero;
  asm volatile("xorl %%edx, %%edx\n\tdivl %[d]" : "+a"(dividend) : [d] "r"(divisor) : "rdx", "cc");
}

inline void invalidInstruction() { asm volatile("ud2"); }
inline void readUnmapped() { readByte(kUnmapped); }
inline void readBeyondItsFile() { readByte(pageBeyondItsFile()); }

struct ProcessorFault {
  const char* name;
  int signal;
  void (*raise)();
};

inline void PrintTo(const ProcessorFault& fault, std::ostream* out) { *out << fault.name; }

inline constexpr ProcessorFault kProcessorFaults[] = {
    {"divide error", SIGFPE, divideByZero},
    {"invalid instruction", SIGILL, invalidInstruction},
    {"read of an unmapped address", SIGSEGV, readUnmapped},
    {"read beyond the end of a mapped file", SIGBUS, readBeyondItsFile},
};

// The process's dispositions of the four fault signals at one moment.
struct FaultDispositions {
  struct sigaction actions[std::size(kProcessorFaults)] {};
  static FaultDispositions now() {
    FaultDispositions dispositions;
    for (size_t i = 0; i < std::size(kProcessorFaults); ++i) sigaction(kProcessorFaults[i].signal, nullptr, &dispositions.actions[i]);
    return dispositions;
  }
  // The handler and the way it is called: the C library adds its own flags when an action is set
  // again.
  static bool sameAction(const struct sigaction& a, const struct sigaction& b) {
    return a.sa_handler == b.sa_handler && (a.sa_flags & SA_SIGINFO) == (b.sa_flags & SA_SIGINFO);
  }
  // The names of the signals whose disposition differs from `other`'s, or "".
  std::string differencesFrom(const FaultDispositions& other) const {
    std::string names;
    for (size_t i = 0; i < std::size(kProcessorFaults); ++i) {
      if (!sameAction(actions[i], other.actions[i])) names += std::string(names.empty() ? "" : ", ") + sigabbrev_np(kProcessorFaults[i].signal);
    }
    return names;
  }
};

}  // namespace hvx::cpu::testing
