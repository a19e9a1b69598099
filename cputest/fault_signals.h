#pragma once
// The process side of the fault guard. The four signals a processor fault raises are taken over
// while any guarded call runs in the process and given back when the last one ends; every such
// signal that is not the guard's own goes where it would have gone without the library: the
// handler the program had installed (called with its flags, mask and one-shot reset), ignored,
// or the default action, so the process ends of that signal. A sanitizer's handlers are a
// program's handlers like any other.

#include <csignal>

namespace hvx::cpu::detail {

using FaultHandler = void (*)(int, siginfo_t*, void*);

// SIGFPE (divide error), SIGILL (invalid instruction), SIGSEGV and SIGBUS (access violation).
inline constexpr int kFaultSignals[] = {SIGFPE, SIGILL, SIGSEGV, SIGBUS};

// Bit `signal` set for each of the four signals that `mask` holds.
unsigned faultSignalBits(const sigset_t& mask);

// At the start of each thread's outermost scope: `handler` takes the four signals, and what was
// installed before is kept to pass on to. A disposition the program set while another call ran
// is kept the same way, so every call has the handler in place.
void takeOverFaultSignals(FaultHandler handler);

// At the end of each thread's outermost scope. When the last scope of the process ends, a signal
// whose handler is still `handler` gets back what was kept; one the program set meanwhile stays
// as the program set it. The handlers are not kept installed between calls, so a program that
// reads its dispositions after a call finds its own.
void giveBackFaultSignals(FaultHandler handler);

// True for a fault of an instruction that ran on this thread: the kernel sent it and retries
// the instruction when the handler returns. False for a signal that a program sent (kill,
// raise, sigqueue) and for the kernel's asynchronous machine-check notice.
bool isProcessorFault(int signal, const siginfo_t* info);

// A signal the guard does not take, met as the process would have met it without the library.
// `blockedByCaller`: the calling thread had blocked it before the guard unblocked it for the call.
void passOnFault(int signal, siginfo_t* info, void* context, bool blockedByCaller);

// A signal sent while the calling thread's own mask blocked it waits until the scope has put
// that mask back, then is sent again (to the thread or to the process, as it came), so it stays
// pending as it would have without the library.
void resendDeferredSignals();

}  // namespace hvx::cpu::detail
