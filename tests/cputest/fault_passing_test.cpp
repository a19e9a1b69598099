// The guard takes only its own faults: every other fault signal meets what the program had
// installed, as if the library were not there; a disposition the program sets during a call
// stays after it; an access violation inside a call is that call's fatal error; a thread that
// blocked the fault signals still has its faults caught and gets its mask back. Each case
// changes the process's dispositions or may end it, so each runs in a child process.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <setjmp.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "cputest/fault_guard.h"
#include "cputest/fault_signals.h"
#include "cputest/halvex_cpu.h"
#include "error_expectations.h"
#include "processor_faults.h"

namespace hvx::cpu {
namespace {

using testing::ChildEnd;
using testing::FaultDispositions;
using testing::kProcessorFaults;
using testing::kUnmapped;
using testing::ProcessorFault;

constexpr int32_t kFatal = 0x20000001;

// A child process as a program that has not called the library yet: the guard's handlers, which
// the test process installed with its first call, are given back, so what the child installs
// before its first call is what the guard finds and passes on to.
ChildEnd runInFreshChild(testing::Output output, const std::function<std::string()>& body) {
  return testing::runInChild(output, [&] {
    detail::releaseFaultSignals();
    return body();
  });
}
ChildEnd runInFreshChild(const std::function<std::string()>& body) { return runInFreshChild(testing::Output::Shown, body); }

std::string faultName(const ::testing::TestParamInfo<ProcessorFault>& info) {
  return sigabbrev_np(info.param.signal);
}

// A call kept running on a thread of its own, from construction to end(): a scope held open
// as an export holds one over its whole body, in which the one export that leaves the last
// error alone runs again and again and, with `ownFaults`, the thread's own faults keep landing.
// (A program that installs its own handlers during a call takes that call's faults over too,
// so a call meant to outlive such an install has no faults of its own.)
class CallOnAnotherThread {
 public:
  explicit CallOnAnotherThread(bool ownFaults = true) : ownFaults_(ownFaults), thread_([this] { run(); }) {
    running_.wait(false);
  }
  ~CallOnAnotherThread() { end(); }

  // Ends the call; what went wrong in it, or "".
  std::string end() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    return problems_;
  }

 private:
  void run() {
    const FaultGuardScope call;
    running_ = true;
    running_.notify_all();
    while (!stop_) {
      if (ownFaults_) landOwnFaults();
      HVX_CPUTestSSSE3Ops(0x01020304, 0x05060708, 0x3);
    }
  }

  void landOwnFaults() {
    for (const ProcessorFault& fault : kProcessorFaults) {
      auto kernel = fault.raise;
      if (runGuarded(kernel) != GuardOutcome::Faulted) problems_ = std::string("own ") + fault.name + " not caught; ";
    }
  }

  const bool ownFaults_;
  std::atomic<bool> running_{false}, stop_{false};
  std::string problems_;
  std::thread thread_;
};

// ---- A program's handler, reached through a landing of its own -------------------------------

// A signal sent to the process may be taken by any thread that does not block it, also by one
// inside a call (which has the four unblocked): there the handler counts it and returns, as a
// sent signal allows. Only the thread that armed its landing jumps.
thread_local sigjmp_buf tEscape;
thread_local bool tEscapeArmed = false;
std::atomic<int> g_handled{0};

void escapingHandler(int) {
  g_handled.fetch_add(1);
  if (tEscapeArmed) siglongjmp(tEscape, 1);
}

void escapingInfoHandler(int signal, siginfo_t*, void*) { escapingHandler(signal); }

void exitingHandler(int) { _exit(7); }

void install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void installInfo(int signal, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// Raises the fault, or leaves through the program's handler's landing.
void faultOnce(const ProcessorFault& fault) {
  tEscapeArmed = true;
  if (sigsetjmp(tEscape, 1) == 0) fault.raise();
  tEscapeArmed = false;
}

void sendOnce(int signal) {
  tEscapeArmed = true;
  if (sigsetjmp(tEscape, 1) == 0) kill(getpid(), signal);
  tEscapeArmed = false;
}

class FaultPassedOn : public ::testing::TestWithParam<ProcessorFault> {};

// Another thread's own faults, several in a row, all reach the program's handler while a call
// runs, whichever way the handler is called.
TEST_P(FaultPassedOn, AnotherThreadsFaultsReachTheProgramsHandlerEveryTime) {
  const ProcessorFault fault = GetParam();
  struct Style {
    const char* what;
    bool withInfo;
  } const styles[] = {{"handler(signal)", false}, {"handler(signal, info, context)", true}};
  for (const Style& style : styles) {
    const ChildEnd end = runInFreshChild([&] {
      style.withInfo ? installInfo(fault.signal, escapingInfoHandler) : install(fault.signal, escapingHandler, 0);
      testing::pageBeyondItsFile();
      constexpr int kFaults = 20;
      CallOnAnotherThread call;
      for (int i = 0; i < kFaults; ++i) faultOnce(fault);
      std::string report = call.end();
      if (g_handled != kFaults) report += "handled " + std::to_string(g_handled.load()) + " of " + std::to_string(kFaults);
      return report;
    });
    EXPECT_TRUE(end.passed()) << style.what << ": " << end.describe();
  }
}

// A signal that is not the guard's ends as it would without the library, whatever the program
// made of it: the same child is run without a call and with a call on another thread.
TEST_P(FaultPassedOn, ASignalThatIsNotTheGuardsEndsAsWithoutTheLibrary) {
  const ProcessorFault fault = GetParam();
  struct Disposition {
    const char* what;
    void (*set)(int signal);
  } const dispositions[] = {
      {"the process's own (a sanitizer's handler in a sanitizer build)", [](int) {}},
      {"the default action", [](int signal) { install(signal, SIG_DFL, 0); }},
      {"ignored", [](int signal) { install(signal, SIG_IGN, 0); }},
      {"a handler that ends the process with status 7", [](int signal) { install(signal, exitingHandler, 0); }},
      {"a one-shot handler", [](int signal) { install(signal, escapingHandler, SA_RESETHAND); }},
      {"a handler(signal, info, context)", [](int signal) { installInfo(signal, escapingInfoHandler); }},
  };
  struct Delivery {
    const char* what;
    void (*deliverTwice)(const ProcessorFault& fault);
  } const deliveries[] = {
      {"a fault of this thread's own instruction", [](const ProcessorFault& f) { faultOnce(f), faultOnce(f); }},
      {"sent to the process", [](const ProcessorFault& f) { sendOnce(f.signal), sendOnce(f.signal); }},
  };
  for (const Disposition& disposition : dispositions) {
    for (const Delivery& delivery : deliveries) {
      auto child = [&](bool withCall) {
        // Quiet: a sanitizer's report of the signal would only fill the test's output.
        return runInFreshChild(testing::Output::Quiet, [&] {
          testing::pageBeyondItsFile();
          disposition.set(fault.signal);
          if (!withCall) {
            delivery.deliverTwice(fault);
            return std::string();
          }
          CallOnAnotherThread call;
          delivery.deliverTwice(fault);
          return call.end();
        });
      };
      const ChildEnd without = child(false);
      const ChildEnd with = child(true);
      EXPECT_TRUE(with.endedAlike(without) && with.report == without.report)
          << disposition.what << ", " << delivery.what << ": without the library " << without.describe()
          << ", with a call on another thread " << with.describe();
    }
  }
}

// A signal a program sends to a thread while that thread is inside a guarded check is no fault
// of the check: the check completes and the program's handler gets the signal.
TEST_P(FaultPassedOn, ASignalSentToAThreadInsideACheckIsNoFaultOfTheCheck) {
  const ProcessorFault fault = GetParam();
  const ChildEnd end = runInFreshChild([&] {
    installInfo(fault.signal, [](int, siginfo_t*, void*) { g_handled.fetch_add(1); });
    std::atomic<bool> inCheck{false}, sent{false};
    GuardOutcome outcome = GuardOutcome::Faulted;
    std::thread checker([&] {
      auto kernel = [&] {
        inCheck = true;
        inCheck.notify_all();
        sent.wait(false);
        sched_yield();  // the return from a system call delivers what is pending
      };
      outcome = runGuarded(kernel);
    });
    inCheck.wait(false);
    pthread_kill(checker.native_handle(), fault.signal);
    sent = true;
    sent.notify_all();
    checker.join();
    std::string report;
    if (outcome != GuardOutcome::Completed) report += "the check was taken for faulted; ";
    if (g_handled != 1) report += "handled " + std::to_string(g_handled.load()) + " times";
    return report;
  });
  EXPECT_TRUE(end.passed()) << end.describe();
}

INSTANTIATE_TEST_SUITE_P(EachSignal, FaultPassedOn, ::testing::ValuesIn(kProcessorFaults), faultName);

// ---- Dispositions the program sets while calls run ----------------------------------------------

void installEverywhere(void (*handler)(int)) {
  for (const ProcessorFault& fault : kProcessorFaults) install(fault.signal, handler, 0);
}

void otherEscapingHandler(int signal) { escapingHandler(signal); }

// A program's handler installed after the library's, as such a program must write it: it takes
// the faults it expects (its own, raised on this thread) and passes every other one on to the
// disposition it replaced.
struct sigaction g_replaced[NSIG];
thread_local bool tOwnFaultExpected = false;

void passingOnHandler(int signal, siginfo_t* info, void* context) {
  if (tOwnFaultExpected) escapingHandler(signal);
  const struct sigaction& replaced = g_replaced[signal];
  if (replaced.sa_flags & SA_SIGINFO) {
    replaced.sa_sigaction(signal, info, context);
  } else if (replaced.sa_handler != SIG_DFL && replaced.sa_handler != SIG_IGN) {
    replaced.sa_handler(signal);
  }
}

void installPassingOnEverywhere() {
  for (const ProcessorFault& fault : kProcessorFaults) {
    struct sigaction action {};
    action.sa_sigaction = passingOnHandler;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(fault.signal, &action, &g_replaced[fault.signal]);
  }
}

void ownFaultOnce(const ProcessorFault& fault) {
  tOwnFaultExpected = true;
  faultOnce(fault);
  tOwnFaultExpected = false;
}

// The program installs its handlers while another of its threads is inside a call: they are
// its handlers after that call, also when other calls began and ended meanwhile or still run
// (the library never puts its own back over them), and the faults of those calls still land
// in them through the program's handler.
TEST(CpuFaultDispositions, AHandlerTheProgramInstallsDuringACallStaysAfterIt) {
  struct Case {
    const char* what;
    std::string (*meanwhile)();  // after the program's install, before the first call ends
    std::string (*afterwards)();  // after the first call ended
  } const cases[] = {
      {"no other call", [] { return std::string(); }, [] { return std::string(); }},
      {"a call on this thread catches a bad pointer meanwhile",
       [] {
         const bool fatal = HVX_CPUTestStringOps(kUnmapped, "abc", 1) == 0 && HVX_CPUGetLastErrorCode() == kFatal;
         return std::string(fatal ? "" : "the bad pointer was not a fatal error; ");
       },
       [] { return std::string(); }},
      {"another call still runs when the first ends, and this thread's faults reach the handler",
       [] { return std::string(); },
       [] {
         CallOnAnotherThread second;
         g_handled = 0;
         for (const ProcessorFault& fault : kProcessorFaults) ownFaultOnce(fault);
         std::string report = second.end();
         if (g_handled != static_cast<int>(std::size(kProcessorFaults))) report += "handled " + std::to_string(g_handled.load());
         return report;
       }},
  };
  for (const Case& c : cases) {
    const ChildEnd end = runInFreshChild([&] {
      testing::pageBeyondItsFile();
      CallOnAnotherThread first(false);
      installPassingOnEverywhere();
      const FaultDispositions programs = FaultDispositions::now();
      std::string report = c.meanwhile();
      report += first.end();
      report += c.afterwards();
      const std::string lost = FaultDispositions::now().differencesFrom(programs);
      if (!lost.empty()) report += "not the program's handler after the calls: " + lost;
      return report;
    });
    EXPECT_TRUE(end.passed()) << c.what << ": " << end.describe();
  }
}

// Calls begin and end on two threads all the time while the program switches its handlers to
// and fro and finally installs others: when everything has ended, the ones it installed last
// are in place. (The library can only exchange a disposition, never set it only if unchanged,
// so each of its steps must see whether the program's install came in between.)
TEST(CpuFaultDispositions, TheProgramsLastHandlersStayWhileCallsComeAndGo) {
  const ChildEnd end = runInFreshChild([] {
    constexpr int kCallers = 2;
    std::atomic<bool> stop{false};
    std::atomic<int> calling{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t) {
      // A scope over a batch of calls, as a tester's run of checks holds one.
      callers.emplace_back([&] {
        for (bool first = true; !stop; first = false) {
          const FaultGuardScope batch;
          if (first) ++calling;
          for (int call = 0; call < 100; ++call) HVX_CPUTestSSSE3Ops(1, 2, 0x3);
        }
      });
    }
    while (calling < kCallers) sched_yield();
    for (int round = 0; round < 200; ++round) {
      installEverywhere(round % 2 ? escapingHandler : otherEscapingHandler);
      sched_yield();
    }
    installEverywhere(exitingHandler);
    // Calls that begin now pass on to these (their own handler is in place meanwhile).
    FaultDispositions programs;
    for (struct sigaction& action : programs.actions) action.sa_handler = exitingHandler;
    sched_yield();
    stop = true;
    for (auto& caller : callers) caller.join();
    const std::string lost = FaultDispositions::now().differencesFrom(programs);
    return lost.empty() ? std::string() : "not the program's last handler: " + lost;
  });
  EXPECT_TRUE(end.passed()) << end.describe();
}

// ---- Access violations inside a call --------------------------------------------------------------

// A string that cannot be read is a fault of the call: 0 with the fatal error and the export's
// name, and the caller lives on and makes its next call.
TEST(CpuFaultDispositions, AStringThatCannotBeReadIsAFatalErrorOfTheCall) {
  struct Case {
    const char* what;
    const char* (*string1)();
    const char* (*string2)();
  } const cases[] = {
      {"string 1 at an unmapped address", [] { return kUnmapped; }, [] { return "abc"; }},
      {"string 1 on a page no one may read", testing::pageNoOneMayRead, [] { return "abc"; }},
      {"string 1 beyond the end of its file (bus error)", testing::pageBeyondItsFile, [] { return "abc"; }},
      {"string 2 at an unmapped address", [] { return "abc"; }, [] { return kUnmapped; }},
  };
  for (const Case& c : cases) {
    const ChildEnd end = runInFreshChild([&] {
      const char* string1 = c.string1();
      const char* string2 = c.string2();
      if (string1 == nullptr || string2 == nullptr) return std::string("no page to test with");
      std::string report;
      if (HVX_CPUTestStringOps(string1, string2, 1) != 0) report += "answered 1; ";
      const testing::ErrorState error = testing::lastError();
      if (error.code != kFatal || error.description != "Fatal HVX error" || error.function != "HVX_CPUTestStringOps") {
        report += "last error " + std::to_string(error.code) + " \"" + error.description + "\" in " + error.function + "; ";
      }
      if (HVX_CPUTestStringOps("abc", "abd", 0x1F) != 1 || HVX_CPUGetLastErrorCode() != 0) report += "next call failed";
      return report;
    });
    EXPECT_TRUE(end.passed()) << c.what << ": " << end.describe();
  }
}

// ---- Threads that blocked the fault signals -------------------------------------------------------

sigset_t currentMask() {
  sigset_t mask;
  sigemptyset(&mask);
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return mask;
}

// The signals on which two masks differ, or "".
std::string maskDifferences(const sigset_t& a, const sigset_t& b) {
  std::string numbers;
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if (sigismember(&a, signal) != sigismember(&b, signal)) numbers += std::to_string(signal) + " ";
  }
  return numbers;
}

// A thread that blocks the fault signals (and others) has each of its faults caught inside a
// call, alone and in one scope with several calls, and gets exactly its own mask back.
TEST(CpuFaultDispositions, AThreadThatBlockedTheFaultSignalsHasItsFaultsCaughtAndItsMaskBack) {
  const ChildEnd end = runInFreshChild([] {
    testing::pageBeyondItsFile();
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : {SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGUSR1, SIGRTMIN + 2}) sigaddset(&blocked, signal);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    const sigset_t before = currentMask();
    std::string report;
    auto calls = [&] {
      for (const ProcessorFault& fault : kProcessorFaults) {
        auto kernel = fault.raise;
        if (runGuarded(kernel) != GuardOutcome::Faulted) report += std::string(fault.name) + " not caught; ";
      }
      if (HVX_CPUTestStringOps(kUnmapped, "abc", 1) != 0 || HVX_CPUGetLastErrorCode() != kFatal) report += "bad pointer; ";
      if (HVX_CPUTest32BitsMathOps(7, 2, 3, 0x10) != 1) report += "a division failed; ";
    };
    calls();
    {
      const FaultGuardScope scope;
      calls();
    }
    const std::string changed = maskDifferences(before, currentMask());
    if (!changed.empty()) report += "mask differs on signals " + changed;
    return report;
  });
  EXPECT_TRUE(end.passed()) << end.describe();
}

// A fault signal sent while the thread that gets it blocks it, inside a call, waits until the
// call has ended and stays pending, as it would without the library; it reaches the program's
// handler when the thread unblocks it.
TEST(CpuFaultDispositions, ASignalSentWhileTheThreadBlocksItWaitsAsWithoutTheLibrary) {
  struct Send {
    const char* what;
    void (*to)(pthread_t thread);
  } const sends[] = {
      {"to the thread", [](pthread_t thread) { pthread_kill(thread, SIGFPE); }},
      {"to the process", [](pthread_t) { kill(getpid(), SIGFPE); }},
  };
  for (const Send& send : sends) {
    const ChildEnd end = runInFreshChild([&] {
      installInfo(SIGFPE, [](int, siginfo_t*, void*) { g_handled.fetch_add(1); });
      sigset_t fpe;
      sigemptyset(&fpe);
      sigaddset(&fpe, SIGFPE);
      pthread_sigmask(SIG_BLOCK, &fpe, nullptr);  // the thread below starts with it blocked too
      std::atomic<bool> inCall{false}, sent{false};
      std::string report;
      std::thread caller([&] {
        {
          const FaultGuardScope call;
          inCall = true;
          inCall.notify_all();
          sent.wait(false);
          sched_yield();  // the return from a system call delivers what is pending and unblocked
        }
        sigset_t pending;
        sigpending(&pending);
        if (g_handled != 0) report += "handled during the call; ";
        if (sigismember(&pending, SIGFPE) != 1) report += "not pending after the call; ";
        pthread_sigmask(SIG_UNBLOCK, &fpe, nullptr);
        if (g_handled != 1) report += "handled " + std::to_string(g_handled.load()) + " times once unblocked";
      });
      inCall.wait(false);
      send.to(caller.native_handle());
      sent = true;
      sent.notify_all();
      caller.join();
      return report;
    });
    EXPECT_TRUE(end.passed()) << send.what << ": " << end.describe();
  }
}

}  // namespace
}  // namespace hvx::cpu
