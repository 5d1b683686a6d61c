#include "temporaries.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform::temporaries {
namespace {

// A run has at most a few files being written at once; each slot holds a name the
// signal handler may read at any moment, so it is set and cleared atomically and its
// text stays put while it is set.
constexpr int slot_count = 16;
std::atomic<const char*> slots[slot_count];
int folders[slot_count];  // the descriptor each name is relative to, set before its name
std::string names[slot_count];
int random_failure = 0;

// The signals that end a process by default and may be caught: on each, the temporary
// files go before the process ends. Left out: those that tell of the program's own fault
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS), whose handler could not
// trust the program's memory, and SIGPIPE and SIGXFSZ, which both programs ignore so that
// a write fails with its error number instead.
sigset_t make_handled_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
                SIGPWR, SIGSTKFLT}) {
    sigaddset(&set, s);
  }
  // SIGRTMIN is the C library's to say (it keeps the first few real-time signals).
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
  return set;
}

const sigset_t& handled_set() {
  static const sigset_t set = make_handled_set();
  return set;
}

extern "C" void remove_temporaries_and_end(int signal_number) {
  const int saved = errno;
  // Through the descriptor each name was made in: whatever was done to the folder's path
  // since, the file removed is the temporary itself.
  for (int i = 0; i < slot_count; ++i) {
    const char* name = slots[i].load();
    if (name != nullptr) ::unlinkat(folders[i], name, 0);
  }
  // Ends as the signal ends a process: with its default action, delivered once this
  // handler returns (the signal is blocked while it runs).
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(signal_number, &dfl, nullptr);
  ::raise(signal_number);
  errno = saved;
}

// Looked at before each temporary is made, not once for all, and set only where the
// signal still has its default action: a signal that is ignored when a temporary is made
// (as nohup asks for SIGHUP, or a shell for SIGINT in the background) stays ignored, since
// it could not end the process anyway, and one that a program hosting this code catches
// (a fuzzer, a test harness) stays that program's.
void install_handlers() {
  const sigset_t& handled = handled_set();
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&handled, s) != 1) continue;
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) != 0) continue;
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction sa {};
    sa.sa_handler = remove_temporaries_and_end;
    // Every other of them waits while one removes the files.
    sa.sa_mask = handled;
    ::sigaction(s, &sa, nullptr);
  }
}

// Holds the handled signals back for its lifetime.
class SignalsHeld {
 public:
  SignalsHeld() { ::sigprocmask(SIG_BLOCK, &handled_set(), &old_); }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

int random_suffix(std::string* suffix) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bits[12];
  std::size_t got = 0;
  while (got < sizeof bits) {
    const ssize_t n = random_failure != 0 ? (errno = random_failure, -1) : ::getrandom(bits + got, sizeof bits - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A name made of bytes the kernel did not give could be foreseen: none at all.
      return errno;
    }
    got += static_cast<std::size_t>(n);
  }
  suffix->clear();
  // 12 characters of 62: about 71 bits, the little bias of the modulo is harmless.
  for (unsigned char b : bits) suffix->push_back(alphabet[b % 62]);
  return 0;
}

void fail_random_source(int error_number) { random_failure = error_number; }

int create_noted(int dir_fd, const std::string& name, unsigned mode, int* slot) {
  install_handlers();
  SignalsHeld held;
  int free_slot = -1;
  for (int i = 0; i < slot_count; ++i) {
    if (slots[i].load() == nullptr) {
      free_slot = i;
      break;
    }
  }
  if (free_slot < 0) {
    errno = EMFILE;
    return -1;
  }
  int fd;
  do {
    fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  folders[free_slot] = dir_fd;
  names[free_slot] = name;
  slots[free_slot].store(names[free_slot].c_str());
  *slot = free_slot;
  return fd;
}

void forget(int slot) {
  if (slot < 0 || slot >= slot_count) return;
  SignalsHeld held;
  slots[slot].store(nullptr);
  names[slot].clear();
}

void remove(int slot) {
  if (slot < 0 || slot >= slot_count) return;
  SignalsHeld held;
  if (slots[slot].load() != nullptr) ::unlinkat(folders[slot], names[slot].c_str(), 0);
  forget(slot);
}

}  // namespace platform::temporaries
