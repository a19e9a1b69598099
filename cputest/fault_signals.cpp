#include "cputest/fault_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <forward_list>
#include <iterator>

#include "cputest/fault_guard.h"
#include "cputest/library_code.h"
#include "cputest/library_lock.h"

namespace hvx::cpu::detail {
namespace {

constexpr size_t kSignalCount = std::size(kFaultSignals);

size_t slotOf(int signal) {
  for (size_t slot = 0; slot < kSignalCount; ++slot) {
    if (kFaultSignals[slot] == signal) return slot;
  }
  return 0;
}

// All zero: the default action, no flags, nothing blocked.
constinit const struct sigaction kDefaultAction {};

// The handler installed by the first call, or null while none is.
std::atomic<FaultHandler> g_installed{nullptr};

// What the process had installed for each signal, for the handler to pass on to. A record is
// made under the library's lock and never changed or freed afterwards (not even at exit, when a
// signal may still come), so the handler may read whichever one it finds, at any moment, on any
// thread. Each distinct disposition is kept once.
std::forward_list<struct sigaction>& keptRecords() {
  static auto* const records = new std::forward_list<struct sigaction>;
  return *records;
}
constinit std::atomic<const struct sigaction*> g_previous[kSignalCount] = {&kDefaultAction, &kDefaultAction,
                                                                           &kDefaultAction, &kDefaultAction};

// Signals this thread deferred, one bit per signal number, by how they were sent.
constinit thread_local std::atomic<unsigned> tDeferredToThread HVX_FAULT_GUARD_TLS {0};
constinit thread_local std::atomic<unsigned> tDeferredToProcess HVX_FAULT_GUARD_TLS {0};

bool isInstalled(const struct sigaction& action, FaultHandler handler) {
  return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == handler;
}

// The C library sets its own return trampoline whenever an action is installed, and the kernel
// reports that with this flag (x86_64's SA_RESTORER, which the C library's headers keep to
// themselves): it says nothing about the disposition.
constexpr int kTrampolineFlag = 0x04000000;

// Masks compare signal by signal: a disposition read back holds only the kernel's signals, and
// what lies beyond them in the structure is not always zero (a sanitizer's interceptor copies it).
bool sameDisposition(const struct sigaction& a, const struct sigaction& b) {
  if (a.sa_handler != b.sa_handler || (a.sa_flags & ~kTrampolineFlag) != (b.sa_flags & ~kTrampolineFlag)) return false;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&a.sa_mask, signal) != sigismember(&b.sa_mask, signal)) return false;
  }
  return true;
}

const struct sigaction* keep(const struct sigaction& action) {
  for (const struct sigaction& kept : keptRecords()) {
    if (sameDisposition(kept, action)) return &kept;
  }
  keptRecords().push_front(action);
  return &keptRecords().front();
}

// The guard's handler runs where the program's would: on the thread's alternate signal stack
// when the program asked for that (to survive a stack overflow), on the thread's stack
// otherwise. SA_NODEFER leaves the signal unblocked, so a landing by a jump keeps the mask.
struct sigaction guardAction(FaultHandler handler, const struct sigaction& previous) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_NODEFER | (previous.sa_flags & SA_ONSTACK);
  sigemptyset(&action.sa_mask);
  return action;
}

// One signal taken over; called under the library's lock.
void takeOver(size_t slot, FaultHandler handler) {
  const int signal = kFaultSignals[slot];
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) != 0 || isInstalled(current, handler)) return;
  // Kept before the handler goes in, so a signal passed on at once finds it.
  const struct sigaction* kept = keep(current);
  g_previous[slot].store(kept, std::memory_order_release);
  struct sigaction ours = guardAction(handler, *kept), replaced {};
  if (sigaction(signal, &ours, &replaced) != 0 || sameDisposition(replaced, current)) return;
  // The program installed another one in between: that one is what it wants.
  kept = keep(replaced);
  g_previous[slot].store(kept, std::memory_order_release);
  if ((kept->sa_flags & SA_ONSTACK) == (ours.sa_flags & SA_ONSTACK)) return;
  ours = guardAction(handler, *kept);
  // Should the program install yet another one now, that one is passed on to and given back.
  if (sigaction(signal, &ours, &replaced) == 0 && !isInstalled(replaced, handler)) {
    g_previous[slot].store(keep(replaced), std::memory_order_release);
  }
}

// One signal given back; called under the library's lock. No call sets a disposition only if it
// is still the one looked at, so each exchange is checked: when what it replaced is not what was
// there at the look before, the program installed that meanwhile and it goes back in, and so on
// until nothing changed between two steps. The program's latest disposition is the one that
// stays.
void giveBack(size_t slot, FaultHandler handler) {
  const int signal = kFaultSignals[slot];
  struct sigaction seen {};
  // Not ours any more: the program installed its own during the call, and that one stays.
  if (sigaction(signal, nullptr, &seen) != 0 || !isInstalled(seen, handler)) return;
  struct sigaction put = *g_previous[slot].load(std::memory_order_acquire), replaced {};
  while (sigaction(signal, &put, &replaced) == 0 && !sameDisposition(replaced, seen)) {
    seen = put;
    put = replaced;
  }
}

// The default action from now on. A fault's instruction is retried when the handler returns and
// meets it; a sent signal is raised again (it is not blocked here: SA_NODEFER).
void takeDefaultAction(int signal, bool retried) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  if (!retried) raise(signal);
}

// The program's handler, called as the kernel would have called it: with its own mask added to
// the thread's (and the signal itself unless SA_NODEFER), reset to the default action first when
// it is one-shot. A handler that jumps away leaves the mask as the kernel's call would have.
void callPrevious(size_t slot, int signal, siginfo_t* info, void* context, const struct sigaction& previous) {
  if (previous.sa_flags & SA_RESETHAND) g_previous[slot].store(&kDefaultAction, std::memory_order_release);
  sigset_t during = previous.sa_mask, before;
  if (!(previous.sa_flags & SA_NODEFER)) sigaddset(&during, signal);
  pthread_sigmask(SIG_BLOCK, &during, &before);
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(signal, info, context);
  } else {
    previous.sa_handler(signal);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

void takeFaultSignalsOnce(FaultHandler handler) {
  if (g_installed.load(std::memory_order_acquire) == handler) return;
  const auto lock = lockLibrary();
  if (g_installed.load(std::memory_order_relaxed) == handler) return;
  locateLibraryCode();
  for (size_t slot = 0; slot < kSignalCount; ++slot) takeOver(slot, handler);
  g_installed.store(handler, std::memory_order_release);
}

void releaseFaultSignals() {
  const auto lock = lockLibrary();
  const FaultHandler handler = g_installed.load(std::memory_order_relaxed);
  if (handler == nullptr) return;
  for (size_t slot = 0; slot < kSignalCount; ++slot) giveBack(slot, handler);
  g_installed.store(nullptr, std::memory_order_release);
}

bool isProcessorFault(int signal, const siginfo_t* info) {
  if (info == nullptr || info->si_code <= 0) return false;  // SI_USER, SI_QUEUE, SI_TKILL...
  return !(signal == SIGBUS && info->si_code == BUS_MCEERR_AO);
}

void passOnFault(int signal, siginfo_t* info, void* context, bool blockedByCaller) {
  const size_t slot = slotOf(signal);
  const struct sigaction& previous = *g_previous[slot].load(std::memory_order_acquire);
  if (isProcessorFault(signal, info)) {
    // No program can block or ignore a fault of its own instruction: the kernel then takes the
    // default action and ends the process.
    if (blockedByCaller || previous.sa_handler == SIG_IGN || previous.sa_handler == SIG_DFL) {
      takeDefaultAction(signal, true);
    } else {
      callPrevious(slot, signal, info, context, previous);
    }
    return;
  }
  if (blockedByCaller) {
    auto& deferred = info != nullptr && info->si_code == SI_TKILL ? tDeferredToThread : tDeferredToProcess;
    deferred.fetch_or(1u << signal, std::memory_order_relaxed);
  } else if (previous.sa_handler == SIG_DFL) {
    takeDefaultAction(signal, false);
  } else if (previous.sa_handler != SIG_IGN) {
    callPrevious(slot, signal, info, context, previous);
  }
}

void resendDeferredSignals() {
  const unsigned toThread = tDeferredToThread.exchange(0, std::memory_order_relaxed);
  const unsigned toProcess = tDeferredToProcess.exchange(0, std::memory_order_relaxed);
  if ((toThread | toProcess) == 0) return;
  for (int signal : kFaultSignals) {
    if (toThread & (1u << signal)) pthread_kill(pthread_self(), signal);
    if (toProcess & (1u << signal)) kill(getpid(), signal);
  }
}
}  // namespace hvx::cpu::detail
