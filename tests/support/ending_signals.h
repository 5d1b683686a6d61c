#pragma once
// The signals that end a run and must take its temporary files with them, for the tests
// that raise them in a child process at chosen calls.

#include <signal.h>
#include <string.h>
#include <sys/resource.h>

#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

// Every signal whose default action ends a process and that a program may catch, but for
// those of a program's own faults and SIGPIPE and SIGXFSZ (ignored by both programs).
inline std::vector<int> ending_signals() {
  std::vector<int> s = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                        SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
  for (int rt = SIGRTMIN; rt <= SIGRTMAX; ++rt) s.push_back(rt);
  return s;
}

inline std::string signal_name(int sig) {
  const char* abbrev = ::sigabbrev_np(sig);
  return abbrev != nullptr ? std::string("SIG") + abbrev : "signal " + std::to_string(sig);
}

// In a child that a signal is about to end: SIGQUIT and SIGXCPU would leave a core file.
inline void no_core_file() {
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

// Pairs of (call, signal) that give each call a signal and each signal a call, cycling
// through both: every signal is raised at least once, and at every call.
struct SignalAtCall {
  long call;
  int signal;
};
inline std::vector<SignalAtCall> each_signal_at_each_call(const std::vector<long>& calls) {
  const std::vector<int> signals = ending_signals();
  std::vector<SignalAtCall> pairs;
  if (calls.empty()) return pairs;
  const std::size_t n = calls.size() > signals.size() ? calls.size() : signals.size();
  for (std::size_t i = 0; i < n; ++i) pairs.push_back({calls[i % calls.size()], signals[i % signals.size()]});
  return pairs;
}

}  // namespace testing_support
