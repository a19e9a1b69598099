#pragma once
// The process side of the fault guard. The first guarded call of the process installs the
// guard's handler for the four signals a processor fault raises, and it stays for the rest of
// the process's life: the library is never unloaded (it is linked with -z nodelete) and gives
// nothing back, neither at dlclose nor at exit, so a call that faults on another thread while
// the process exits still lands.
// Every such signal that is not the guard's own goes where it would have gone without the
// library: the handler the program had installed (called with its flags, mask and one-shot
// reset), ignored, or the default action, so the process ends of that signal. A sanitizer's
// handlers are a program's handlers like any other. A handler the program installs after the
// library's stays installed; such a program must pass on the faults that are not its own.

#include <csignal>
#include <cstdint>

namespace hvx::cpu::detail {

using FaultHandler = void (*)(int, siginfo_t*, void*);

// SIGFPE (divide error), SIGILL (invalid instruction), SIGSEGV and SIGBUS (access violation).
inline constexpr int kFaultSignals[] = {SIGFPE, SIGILL, SIGSEGV, SIGBUS};

// The four as the kernel's signal mask holds them: bit (signal - 1).
inline constexpr uint64_t kFaultSignalBits =
    (1ull << (SIGFPE - 1)) | (1ull << (SIGILL - 1)) | (1ull << (SIGSEGV - 1)) | (1ull << (SIGBUS - 1));

// `handler` takes the four signals, and what was installed before is kept to pass on to. Done
// by the first call only (under the library's lock); afterwards one atomic load.
void takeFaultSignalsOnce(FaultHandler handler);

// Gives the four back where the library's handler is still installed; a disposition the program
// set after it stays as the program set it; the next guarded call installs the handler afresh.
// The library itself never calls it: a test's child process does, to start as a program that
// has not called the library yet.
void releaseFaultSignals();

// True for a fault of an instruction that ran on this thread: the kernel sent it and retries
// the instruction when the handler returns. False for a signal that a program sent (kill,
// raise, sigqueue) and for the kernel's asynchronous machine-check notice.
bool isProcessorFault(int signal, const siginfo_t* info);

// A signal the guard does not take, met as the process would have met it without the library.
// `blockedByCaller`: the calling thread had blocked it before the guard unblocked it for a call.
void passOnFault(int signal, siginfo_t* info, void* context, bool blockedByCaller);

// A signal sent while the calling thread's own mask blocked it waits until the call has put
// that mask back, then is sent again (to the thread or to the process, as it came), so it stays
// pending as it would have without the library.
void resendDeferredSignals();

}  // namespace hvx::cpu::detail
